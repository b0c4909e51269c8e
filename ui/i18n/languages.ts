// The languages the page speaks, and which one to use: the user's setting if
// it names one, else the first of the desktop's languages (in the order the
// host read them from LANGUAGE, LC_ALL, LC_MESSAGES and LANG) that has a
// catalogue, else English.
import { LANGUAGES } from "../contract/contract";
import { type Catalogue, chooseCatalogue, isRightToLeft } from "./translate";
import { pseudoCatalogue } from "./pseudo";

export { LANGUAGES };

/**
 * Accented, a third longer and bracketed: shows what doesn't fit and what
 * isn't translated. Chosen like a language, never offered in the settings.
 */
export const PSEUDO_LANGUAGE = "en-XA";

/** "pt_BR.UTF-8@euro" → "pt-BR"; "C" and "POSIX" → null. */
function normalised(name: string): string | null {
  const bare = name.split(/[.@]/)[0]!.replace("_", "-");
  if (bare === "" || bare === "C" || bare === "POSIX") return null;
  const [lang, region] = bare.split("-");
  return region === undefined ? lang!.toLowerCase() : `${lang!.toLowerCase()}-${region.toUpperCase()}`;
}

/** The shipped language for one locale name, or null: "de_AT" → "de", "pt_PT" → null. */
function shippedFor(name: string): string | null {
  const wanted = normalised(name);
  if (wanted === null) return null;
  if (wanted === PSEUDO_LANGUAGE) return wanted;
  const exact = LANGUAGES.find((l) => l.tag === wanted);
  if (exact) return exact.tag;
  const [lang] = wanted.split("-");
  // A catalogue serves every region of its language, but Simplified Chinese
  // serves no region that writes Traditional characters.
  if (lang === "zh" && ["zh-TW", "zh-HK", "zh-MO"].includes(wanted)) return null;
  return LANGUAGES.find((l) => l.tag === lang || l.tag.startsWith(`${lang}-`))?.tag ?? null;
}

/** The language to speak: `setting` if it names a shipped one, else the desktop's first shipped one, else "en". */
export function pickLanguage(setting: string, desktop: readonly string[]): string {
  for (const name of [setting, ...desktop]) {
    const shipped = shippedFor(name);
    if (shipped !== null) return shipped;
  }
  return "en";
}

const catalogues = import.meta.glob<Catalogue>(["./messages/*.json", "!./messages/en.json"], {
  import: "default",
});

/**
 * Loads `tag`'s catalogue and makes it the page's language, with the
 * document's `lang` and `dir` to match. English needs no loading.
 */
export async function speak(tag: string): Promise<void> {
  let catalogue: Catalogue | undefined;
  if (tag === PSEUDO_LANGUAGE) catalogue = pseudoCatalogue();
  else if (tag !== "en") catalogue = await catalogues[`./messages/${tag}.json`]?.();
  chooseCatalogue(catalogue === undefined ? "en" : tag, catalogue ?? {});
  document.documentElement.lang = catalogue === undefined ? "en" : tag;
  document.documentElement.dir = isRightToLeft(tag) ? "rtl" : "ltr";
}
