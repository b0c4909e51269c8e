// Writes the page's side of src/contract/contract.json as TypeScript types:
// each command's arguments and result, each window operation's, each
// event's payload, by name, so that a call with a wrong name, argument or
// result type fails the page's build. `npm run build` runs it first;
// ui/contract/contract.test.ts holds the file to what it writes.
// Usage: node scripts/generate-contract-types.mjs [--check]
import { readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import * as prettier from "prettier";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
export const CONTRACT = path.join(root, "src/contract/contract.json");
export const OUTPUT = path.join(root, "ui/contract/calls.ts");

/** `{ since?: string }` from the contract's `{ "since?": "string" }`. */
function record(fields) {
  const entries = Object.entries(fields);
  if (entries.length === 0) return "Record<never, never>";
  return `{ ${entries.map(([key, type]) => `${key.endsWith("?") ? `${JSON.stringify(key.slice(0, -1))}?` : JSON.stringify(key)}: ${type}`).join("; ")} }`;
}

/** The TypeScript text for `contract`, formatted as the page's code is. */
export async function contractTypes(contract) {
  const options = (await prettier.resolveConfig(OUTPUT)) ?? {};
  return prettier.format(unformatted(contract), { ...options, parser: "typescript" });
}

// TypeScript's own names, which need no entry in "types".
const BUILT_IN = new Set(["Record"]);

/** Every type name the calls use has its module in "types", and every entry there is used. */
function checkTypes(contract) {
  const written = [
    ...Object.values(contract.commands).flatMap((call) => [...Object.values(call.args), call.result]),
    ...Object.values(contract.windowOperations).flatMap((call) => [...Object.values(call.args), call.result]),
    ...Object.values(contract.events).map((event) => event.payload),
  ];
  const used = new Set(written.flatMap((type) => type.match(/\b[A-Z][A-Za-z]*\b/g) ?? []));
  for (const name of used)
    if (!BUILT_IN.has(name) && !Object.hasOwn(contract.types, name))
      throw new Error(`contract: the type ${name} has no module in "types"`);
  for (const name of Object.keys(contract.types))
    if (!used.has(name)) throw new Error(`contract: "types" names ${name}, which no call uses`);
}

/** An interface of `table`'s calls by name, each with its arguments and result. */
function calls(about, name, table) {
  return [
    `/** ${about} */`,
    `export interface ${name} {`,
    ...Object.entries(table).map(
      ([call, { args, result }]) => `  ${call}: { args: ${record(args)}; result: ${result} };`,
    ),
    "}",
    "",
  ];
}

function unformatted(contract) {
  checkTypes(contract);
  const byModule = new Map();
  for (const [name, module] of Object.entries(contract.types)) {
    byModule.set(module, [...(byModule.get(module) ?? []), name]);
  }
  const lines = [
    "// Generated from src/contract/contract.json by scripts/generate-contract-types.mjs: do not edit.",
    ...[...byModule.entries()]
      .sort(([a], [b]) => a.localeCompare(b))
      .map(([module, names]) => `import type { ${names.sort().join(", ")} } from "../${module}";`),
    "",
    ...calls("Each host command: what it takes and what it answers.", "CommandCalls", contract.commands),
    ...calls("Each operation on the page's own window.", "WindowCalls", contract.windowOperations),
    "/** Each host event's name, by its key in the contract. */",
    "export const EVENT_NAMES = {",
    ...Object.entries(contract.events).map(([key, event]) => `  ${key}: ${JSON.stringify(event.name)},`),
    "} as const;",
    "",
    "/** A host event's name. */",
    "export type EventName = (typeof EVENT_NAMES)[keyof typeof EVENT_NAMES];",
    "",
    "/** Each host event's payload, by the event's name. */",
    "export interface EventPayloads {",
    ...Object.values(contract.events).map((event) => `  ${JSON.stringify(event.name)}: ${event.payload};`),
    "}",
    "",
  ];
  return lines.join("\n");
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const text = await contractTypes(JSON.parse(readFileSync(CONTRACT, "utf8")));
  if (process.argv.includes("--check")) {
    if (readFileSync(OUTPUT, "utf8") !== text) {
      console.error(`${OUTPUT} is not what the contract says: run node scripts/generate-contract-types.mjs`);
      process.exit(1);
    }
  } else {
    writeFileSync(OUTPUT, text);
  }
}
