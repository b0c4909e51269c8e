import { describe, expect, it } from "vitest";
import {
  BRIDGE_GLOBAL,
  COMMAND_LINES,
  DELIVER_FUNCTION,
  LANGUAGES,
  isPageCommand,
  isWindowOperation,
} from "./contract";
import type { HostBridge } from "../engine/host";

// Every source file of the page but its tests, as text.
const sources = import.meta.glob<string>(
  ["../**/*.{ts,tsx}", "!../**/*.test.{ts,tsx}", "!../**/*.bench.ts"],
  {
    query: "?raw",
    import: "default",
    eager: true,
  },
);

function namesCalled(pattern: RegExp): { file: string; name: string }[] {
  return Object.entries(sources).flatMap(([file, text]) =>
    [...text.matchAll(pattern)].map((match) => ({ file, name: match[1]! })),
  );
}

describe("the page's side of the contract", () => {
  it("calls only the commands and window operations the contract names", () => {
    // invoke("name"), host.invoke("name"), operate("name")
    const commands = namesCalled(/\binvoke\s*(?:<[^(]*?>)?\(\s*"([^"]+)"/g);
    const operations = namesCalled(/\boperate\s*(?:<[^(]*?>)?\(\s*"([^"]+)"/g);
    expect(commands.length).toBeGreaterThan(15);
    expect(operations.length).toBeGreaterThan(5);
    expect(commands.filter((c) => !isPageCommand(c.name))).toEqual([]);
    expect(operations.filter((o) => !isWindowOperation(o.name))).toEqual([]);
  });

  it("lets views reach the host only through the store or one injected bridge", () => {
    const direct = Object.entries(sources)
      .filter(([file]) => file.startsWith("../views/"))
      .filter(([, text]) => /import \{[^}]*\binvoke\b[^}]*\} from "[./]*engine\/host"/.test(text))
      .map(([file]) => file);
    expect(direct).toEqual([]);
  });

  it("names the bridge's globals as the page declares them", () => {
    expect(BRIDGE_GLOBAL).toBe("__QUORVELLE__");
    expect(DELIVER_FUNCTION).toBe("__QUORVELLE_DELIVER__");
  });

  it("has a catalogue for every language it ships", () => {
    const catalogues = import.meta.glob("../i18n/messages/*.json");
    for (const { tag } of LANGUAGES) {
      expect(Object.keys(catalogues)).toContain(`../i18n/messages/${tag}.json`);
    }
  });
});

it("answers exactly the command lines the contract lists", () => {
  const page = sources["../engine/commandLine.ts"]!;
  const answered = [...page.matchAll(/(?:^\s*case |request\.command === )"([a-z-]+)"/gm)].map((m) => m[1]);
  const listed = Object.keys(COMMAND_LINES).filter((name) => name !== "about");
  expect(new Set(answered)).toEqual(new Set(listed));
});

describe("the page's calls, typed by name from the contract", () => {
  it("are what the contract says (ui/contract/calls.ts is generated from it)", async () => {
    const { contractTypes } = await import("../../scripts/generate-contract-types.mjs");
    const contract = (await import("../../src/contract/contract.json")).default;
    const written = (await import("./calls.ts?raw")).default;
    expect(written).toBe(await contractTypes(contract));
  });

  it("refuse a wrong name, a missing argument, a wrong type and an unknown event at build time", () => {
    // Never run: the build's type check holds these lines to their errors.
    const calls = (host: HostBridge) => {
      // @ts-expect-error: "enabled" is a boolean
      void host.invoke("set_always_on_top", { enabled: "yes" });
      // @ts-expect-error: save_state takes the state
      void host.invoke("save_state");
      // @ts-expect-error: no such command
      void host.invoke("delete_everything");
      // @ts-expect-error: no such event
      host.listen("tick-tock", () => {});
      // The result is the contract's: a string here.
      void host.invoke("state_directory").then((directory) => directory.toUpperCase());
    };
    expect(typeof calls).toBe("function");
  });
});
