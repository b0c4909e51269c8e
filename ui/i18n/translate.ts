// Every text a person reads on the page comes from here: `t(id, values)`
// looks the message up in the chosen language's catalogue and formats it
// with ICU message syntax (plurals, selects, numbers) through
// intl-messageformat. English is the source; a message a catalogue lacks
// falls back to it.
import { type MessageFormatElement, TYPE } from "@formatjs/icu-messageformat-parser";
import { IntlMessageFormat } from "intl-messageformat";
import english from "./messages/en.json";

export type MessageId = keyof typeof english;
export type Catalogue = Partial<Record<MessageId, string>>;
export type MessageValues = Record<string, string | number>;

export const ENGLISH: Readonly<Record<MessageId, string>> = english;

const RIGHT_TO_LEFT = new Set(["ar", "fa", "he", "ur"]);

export function isRightToLeft(tag: string): boolean {
  return RIGHT_TO_LEFT.has(tag.split("-")[0]!);
}

interface Language {
  /** The BCP 47 tag the catalogue is for, "en" for the source. */
  tag: string;
  /** The tag Intl's formatters get: for Arabic, Latin digits like the clocks. */
  formatting: string;
  rightToLeft: boolean;
  catalogue: Catalogue;
  formats: Map<MessageId, IntlMessageFormat>;
}

function language(tag: string, catalogue: Catalogue): Language {
  return {
    tag,
    formatting: formattingLocale(tag),
    rightToLeft: isRightToLeft(tag),
    catalogue,
    formats: new Map(),
  };
}

let current = language("en", english);

/**
 * The locale Intl formats numbers and dates for: the language's own, but
 * with Latin digits, so counts read like the clocks beside them.
 */
export function formattingLocale(tag: string): string {
  return tag.startsWith("ar") ? `${tag}-u-nu-latn` : tag;
}

/** Makes `catalogue` the language of every text from now on. */
export function chooseCatalogue(tag: string, catalogue: Catalogue): void {
  current = language(tag, catalogue);
}

/** The chosen language's tag, as given to `chooseCatalogue`. */
export function currentLanguage(): string {
  return current.tag;
}

/** The locale for Intl's number and date formatters. */
export function currentFormattingLocale(): string {
  return current.formatting;
}

/** The arguments a message chooses by (`{size, select, …}`): keys, never shown. */
const choosers = new WeakMap<IntlMessageFormat, Set<string>>();

function chooserNames(format: IntlMessageFormat): Set<string> {
  let names = choosers.get(format);
  if (names === undefined) {
    names = new Set();
    const visit = (elements: MessageFormatElement[]) => {
      for (const element of elements) {
        if (element.type === TYPE.select) names!.add(element.value);
        if (element.type === TYPE.select || element.type === TYPE.plural)
          for (const option of Object.values(element.options)) visit(option.value);
        if (element.type === TYPE.tag) visit(element.children);
      }
    };
    visit(format.getAst());
    choosers.set(format, names);
  }
  return names;
}

/**
 * In a right-to-left language, each text put into a message (a title, a
 * path, a clock) is isolated, so that its own direction can't reorder the
 * sentence around it: a Latin title, or "+5", reads as it should. A key a
 * message chooses by stays as it is, or no choice would match it.
 */
function isolated<T>(
  format: IntlMessageFormat,
  values: Record<string, T | string> | undefined,
): Record<string, T | string> | undefined {
  if (values === undefined || !current.rightToLeft) return values;
  const keys = chooserNames(format);
  return Object.fromEntries(
    Object.entries(values).map(([key, value]) => [
      key,
      typeof value === "string" && !keys.has(key) ? `\u2068${value}\u2069` : value,
    ]),
  );
}

/** The message `id`'s formatter in the chosen language, made once. */
function formatOf(id: MessageId): IntlMessageFormat {
  let format = current.formats.get(id);
  if (format === undefined) {
    const own = current.catalogue[id];
    format =
      own === undefined
        ? new IntlMessageFormat(english[id], "en")
        : new IntlMessageFormat(own, current.formatting);
    current.formats.set(id, format);
  }
  return format;
}

/** The message `id` in the chosen language, its placeholders filled from `values`. */
export function t(id: MessageId, values?: MessageValues): string {
  const format = formatOf(id);
  return String(format.format(isolated(format, values)));
}

/**
 * Like `t`, for a message with tags such as `<strong>…</strong>`: each tag
 * is a function in `values` that wraps its chunks, so a translation can put
 * the emphasis where its own word order needs it.
 */
export function tRich<Node>(
  id: MessageId,
  values: Record<string, string | number | ((chunks: (string | Node)[]) => Node)>,
): (string | Node)[] {
  const format = formatOf(id);
  const parts = format.format<Node>(isolated(format, values));
  return Array.isArray(parts) ? parts : [parts];
}
