import { describe, expect, it } from "vitest";
import { BRIDGE_GLOBAL, DELIVER_FUNCTION, LANGUAGES, isPageCommand, isWindowOperation } from "./contract";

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
    // invoke("name"), host.invoke<T>("name"), operate<T>("name")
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
