// Intl's formatters are slow to make, and views render each second: a set of
// them is made once for the language in use, and again when it changes.
import { currentFormattingLocale } from "./translate";

export function perLocale<T>(make: (locale: string) => T): () => T {
  let made: { locale: string; value: T } | null = null;
  return () => {
    const locale = currentFormattingLocale();
    if (made?.locale !== locale) made = { locale, value: make(locale) };
    return made.value;
  };
}
