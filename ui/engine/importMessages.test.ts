import { expect, it } from "vitest";
import type { ImportResult } from "./importText";
import { fileImportMessage, typedImportMessage } from "./importMessages";

it.each<[ImportResult, string, string]>([
  [{ kind: "added", count: 1 }, "Successfully added 1 task!", "Successfully imported 1 task!"],
  [{ kind: "added", count: 2 }, "Successfully added 2 tasks!", "Successfully imported 2 tasks!"],
  [{ kind: "noTasks" }, "No valid tasks found.", "No valid tasks found in file."],
  [{ kind: "empty" }, "No valid tasks found.", "Failed to read file content."],
  [{ kind: "unreadable" }, "No valid tasks found.", "Failed to read file."],
  [
    { kind: "unparsable" },
    "Failed to parse tasks. Please check the format.",
    "Failed to parse file. Please check the format.",
  ],
])("%j reads %j typed and %j from a file", (result, typed, fromFile) => {
  expect(typedImportMessage(result)).toBe(typed);
  expect(fileImportMessage(result)).toBe(fromFile);
});
