import { useEffect, useState } from "react";
import { type HostBridge, realHost } from "../../engine/host";
import { AWAY_AFTER_MINUTES_RANGE } from "../../contract/contract";
import { DEFAULT_SETTINGS, type Settings, loadSettings, saveSettings } from "../../engine/settings";
import { LANGUAGES } from "../../i18n/languages";
import { changeLanguage, desktopLanguage } from "../../i18n/pageLanguage";
import { type MessageId, t } from "../../i18n/translate";
import type { SyncSession } from "../../engine/sync/syncSession";
import { ModalDialog } from "../shared/ModalDialog";
import { SyncSetting } from "./SyncSetting";
import "../dialogs/Dialog.css";
import "../dialogs/SmallDialogs.css";
import "./SettingsDialog.css";

type Switch =
  | "alertWhenTimeRunsOut"
  | "playSound"
  | "headsUpOneMinuteBefore"
  | "openWhereLastClosed"
  | "showTrayIcon"
  | "showEstimateHints";

const SWITCHES: { key: Switch; label: MessageId; hint: MessageId }[] = [
  { key: "alertWhenTimeRunsOut", label: "settings.alert", hint: "settings.alertHint" },
  { key: "playSound", label: "settings.sound", hint: "settings.soundHint" },
  { key: "headsUpOneMinuteBefore", label: "settings.headsUp", hint: "settings.headsUpHint" },
  {
    key: "openWhereLastClosed",
    label: "settings.openWhereLastClosed",
    hint: "settings.openWhereLastClosedHint",
  },
  { key: "showTrayIcon", label: "settings.trayIcon", hint: "settings.trayIconHint" },
  { key: "showEstimateHints", label: "settings.estimateHints", hint: "settings.estimateHintsHint" },
];

// The choices offered, within the range the host keeps.
const AWAY_AFTER_MINUTES = [1, 2, 5, 10, 15, 20, 30, 45, 60, 90, 120].filter(
  (m) => m >= AWAY_AFTER_MINUTES_RANGE.least && m <= AWAY_AFTER_MINUTES_RANGE.most,
);

/** What happens to the countdown while the user is away, and when idle counts as away. */
function AwaySettings({
  settings,
  onChange,
}: {
  settings: Settings | null;
  onChange: (changes: Partial<Settings>) => void;
}) {
  const pause = settings?.pauseWhileAway ?? false;
  const minutes = settings?.awayAfterMinutes ?? DEFAULT_SETTINGS.awayAfterMinutes;
  const choices = AWAY_AFTER_MINUTES.includes(minutes)
    ? AWAY_AFTER_MINUTES
    : [...AWAY_AFTER_MINUTES, minutes].sort((a, b) => a - b);
  return (
    <fieldset className="settings__away" disabled={settings === null}>
      <legend className="text-14">{t("settings.whileAway")}</legend>
      <div className="settings__choices">
        {[
          { value: false, label: t("settings.keepCounting") },
          { value: true, label: t("settings.pauseTask") },
        ].map(({ value, label }) => (
          <label key={label} className="settings__choice text-12">
            <input
              type="radio"
              name="while-away"
              checked={pause === value}
              onChange={() => onChange({ pauseWhileAway: value })}
            />
            {label}
          </label>
        ))}
      </div>
      <label className="settings__after text-12">
        {t("settings.awayAfter")}
        <select
          value={minutes}
          onChange={(event) => onChange({ awayAfterMinutes: Number(event.target.value) })}
        >
          {choices.map((value) => (
            <option key={value} value={value}>
              {t("settings.minutes", { minutes: value })}
            </option>
          ))}
        </select>
        <span className="settings__hint text-11">{t("settings.awayAfterHint")}</span>
      </label>
    </fieldset>
  );
}

/** The interface's language: the desktop's (named), or one of the shipped ones by its own name. */
function LanguageSetting({
  settings,
  onChange,
}: {
  settings: Settings | null;
  onChange: (changes: Partial<Settings>) => void;
}) {
  const desktop = LANGUAGES.find((language) => language.tag === desktopLanguage())?.name ?? "English";
  return (
    <label className="settings__language text-12">
      {t("settings.language")}
      <select
        value={settings?.language ?? ""}
        disabled={settings === null}
        onChange={(event) => onChange({ language: event.target.value })}
      >
        <option value="">{t("settings.languageDesktop", { language: desktop })}</option>
        {LANGUAGES.map(({ tag, name }) => (
          <option key={tag} value={tag} lang={tag}>
            {name}
          </option>
        ))}
      </select>
    </label>
  );
}

export interface SettingsDialogProps {
  open: boolean;
  onClose: () => void;
  host?: HostBridge;
  sync?: SyncSession;
}

/** The settings panel: each setting is saved the moment it changes. */
export function SettingsDialog({ open, onClose, host = realHost, sync }: SettingsDialogProps) {
  const [settings, setSettings] = useState<Settings | null>(null);
  const [problem, setProblem] = useState<string | null>(null);

  useEffect(() => {
    if (!open) return;
    let current = true;
    setProblem(null);
    loadSettings(host).then(
      (loaded) => current && setSettings(loaded),
      (error: unknown) => current && setProblem(t("settings.readFailed", { error: String(error) })),
    );
    return () => {
      current = false;
    };
  }, [open, host]);

  // Shown once the settings are read (or can't be), so that the keyboard
  // starts on the first switch.
  if (!open || (settings === null && problem === null)) return null;

  const change = (changes: Partial<Settings>) => {
    if (settings === null) return;
    const before = settings;
    const changed = { ...settings, ...changes };
    setSettings(changed);
    saveSettings(host, changed).then(
      () => {
        setProblem(null);
        if (changed.language !== before.language) void changeLanguage(changed.language);
      },
      (error: unknown) => {
        setSettings(before);
        setProblem(t("settings.saveFailed", { error: String(error) }));
      },
    );
  };

  return (
    <ModalDialog
      overlayClassName="dialog-overlay dialog-overlay--settings"
      className="dialog-card small-dialog settings"
      labelledBy="settings-heading"
      onEscape={onClose}
    >
      <h2 id="settings-heading" className="small-dialog__heading text-16">
        {t("settings.heading")}
      </h2>
      <div className="settings__switches">
        {SWITCHES.map(({ key, label, hint }) => (
          <label key={key} className="settings__switch">
            <input
              type="checkbox"
              checked={settings?.[key] ?? false}
              disabled={settings === null}
              onChange={() => change({ [key]: !settings?.[key] })}
              aria-describedby={`settings-hint-${key}`}
            />
            <span className="settings__text">
              <span className="text-14">{t(label)}</span>
              <span id={`settings-hint-${key}`} className="settings__hint text-11">
                {t(hint)}
              </span>
            </span>
          </label>
        ))}
      </div>
      <AwaySettings settings={settings} onChange={change} />
      <LanguageSetting settings={settings} onChange={change} />
      <SyncSetting settings={settings} onChange={change} host={host} sync={sync} />
      {problem !== null && (
        <p className="settings__problem text-12" role="alert">
          {problem}
        </p>
      )}
      <div className="dialog-buttons">
        <button type="button" className="dialog-primary dialog-primary--coral text-14" onClick={onClose}>
          {t("dialog.done")}
        </button>
      </div>
    </ModalDialog>
  );
}
