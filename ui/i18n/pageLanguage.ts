// The page's language while it runs: chosen before the first render from
// the user's setting and the desktop's languages (which the host reads from
// its environment), and chosen again when the setting changes. The view
// subscribes, so a change re-renders everything in the new language.
import type { HostBridge } from "../engine/host";
import { loadSettings } from "../engine/settings";
import { pickLanguage, speak } from "./languages";
import { currentLanguage } from "./translate";

let desktopLanguages: readonly string[] = [];
const listeners = new Set<() => void>();

/** Reads the setting and the desktop's languages and speaks the one they pick; English if either fails. */
export async function startLanguage(host: HostBridge): Promise<void> {
  const [setting, desktop] = await Promise.all([
    loadSettings(host).then(
      (settings) => (typeof settings?.language === "string" ? settings.language : ""),
      () => "",
    ),
    host.invoke("desktop_languages").then(
      (names) => (Array.isArray(names) ? names.filter((n): n is string => typeof n === "string") : []),
      () => [],
    ),
  ]);
  desktopLanguages = desktop;
  await speak(pickLanguage(setting, desktopLanguages));
}

/** After the setting changed: "" follows the desktop again. */
export async function changeLanguage(setting: string): Promise<void> {
  const before = currentLanguage();
  await speak(pickLanguage(setting, desktopLanguages));
  if (currentLanguage() !== before) for (const listener of listeners) listener();
}

/** The language the desktop alone would pick, to name it beside "the desktop's language". */
export function desktopLanguage(): string {
  return pickLanguage("", desktopLanguages);
}

export function subscribeLanguage(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}
