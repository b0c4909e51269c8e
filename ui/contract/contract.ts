// The page's side of the contract with the host (src/contract/contract.json,
// which the host's names, defaults and limits are generated from too): the
// names the page may call and listen to, the settings' defaults, the
// languages shipped and the limits and timings both keep.
import contract from "../../src/contract/contract.json";
import { EVENT_NAMES, type EventName } from "./calls";

/** A host command the page may call. */
export type PageCommand = keyof typeof contract.commands;
/** An operation on the page's own window. */
export type WindowOperation = keyof typeof contract.windowOperations;

/** WebKit's message channel the host answers page calls on. */
export const BRIDGE_CHANNEL = contract.bridge.channel;
/** The page's globals: the bridge, and the function the host hands events to. */
export const BRIDGE_GLOBAL = contract.bridge.global;
export const DELIVER_FUNCTION = contract.bridge.deliver;

/** Each host event's name, by its key in the contract (a literal type each, from calls.ts). */
export const EVENTS = EVENT_NAMES;

export const PAGE_COMMANDS = Object.keys(contract.commands) as PageCommand[];
export const WINDOW_OPERATIONS = Object.keys(contract.windowOperations) as WindowOperation[];

export function isPageCommand(name: string): name is PageCommand {
  return Object.hasOwn(contract.commands, name);
}

export function isWindowOperation(name: string): name is WindowOperation {
  return Object.hasOwn(contract.windowOperations, name);
}

export function isHostEvent(name: string): name is EventName {
  return (Object.values(EVENTS) as string[]).includes(name);
}

type SettingKey = keyof typeof contract.settings;
/** The settings' defaults, as the host's are. */
export const SETTING_DEFAULTS = Object.fromEntries(
  Object.entries(contract.settings).map(([key, setting]) => [key, setting.default]),
) as { [K in SettingKey]: (typeof contract.settings)[K]["default"] };
export const AWAY_AFTER_MINUTES_RANGE = {
  least: contract.settings.awayAfterMinutes.least,
  most: contract.settings.awayAfterMinutes.most,
};

/** Each shipped language by its tag, with its name in itself. */
export const LANGUAGES: readonly { tag: string; name: string }[] = contract.languages;

export const LIMITS = contract.limits;
/** The command lines the page answers, by name: whether each changes the tasks. */
export const COMMAND_LINES = contract.commandLines;
export const TIMINGS = contract.timings;
