// The pseudo-language: every English message with its letters accented, a
// third longer and in brackets, placeholders and plural forms kept. A page
// in it shows at a glance a text that was never put through `t` (it has no
// brackets) and a control too tight for longer languages.
import { type MessageFormatElement, TYPE, parse } from "@formatjs/icu-messageformat-parser";
import { printAST } from "@formatjs/icu-messageformat-parser/printer.js";
import { type Catalogue, ENGLISH, type MessageId } from "./translate";

// Each plain letter followed by its accented one.
const PAIRS = [..."aàbƀcçdđeéfƒgĝhĥiîjĵkķlĺmɱnñoöpþqǫrŕsštţuûvṽwŵxẋyýzž"];
const ACCENTED = new Map<string, string>();
for (let i = 0; i < PAIRS.length; i += 2) {
  ACCENTED.set(PAIRS[i]!, PAIRS[i + 1]!);
  ACCENTED.set(PAIRS[i]!.toUpperCase(), PAIRS[i + 1]!.toUpperCase());
}

function accented(text: string): string {
  return [...text].map((letter) => ACCENTED.get(letter) ?? letter).join("");
}

/** The text grown by a third: every third letter doubled. */
function lengthened(text: string): string {
  let count = 0;
  return [...text]
    .map((letter) => (/\p{L}/u.test(letter) && ++count % 3 === 0 ? letter + letter : letter))
    .join("");
}

function pseudoElements(elements: MessageFormatElement[]): MessageFormatElement[] {
  return elements.map((element) => {
    if (element.type === TYPE.literal) return { ...element, value: lengthened(accented(element.value)) };
    if (element.type === TYPE.plural || element.type === TYPE.select) {
      const options = Object.fromEntries(
        Object.entries(element.options).map(([key, option]) => [
          key,
          { ...option, value: pseudoElements(option.value) },
        ]),
      );
      return { ...element, options };
    }
    if (element.type === TYPE.tag) return { ...element, children: pseudoElements(element.children) };
    return element;
  });
}

export function pseudoMessage(message: string): string {
  return `[${printAST(pseudoElements(parse(message)))}]`;
}

export function pseudoCatalogue(): Catalogue {
  return Object.fromEntries(
    Object.entries(ENGLISH).map(([id, message]) => [id, pseudoMessage(message)]),
  ) as Record<MessageId, string>;
}
