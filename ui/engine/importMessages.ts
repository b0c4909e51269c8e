// What the toast says after an import.
import type { ImportResult } from "./importText";

const TOO_LARGE = "These tasks would make your task file larger than it may be, so none were added.";

function countText(verb: string, count: number): string {
  return `Successfully ${verb} ${count} task${count === 1 ? "" : "s"}!`;
}

/** After the bulk-add dialog's "Add Tasks". */
export function typedImportMessage(result: ImportResult): string {
  switch (result.kind) {
    case "added":
      return countText("added", result.count);
    case "unparsable":
      return "Failed to parse tasks. Please check the format.";
    case "tooLarge":
      return TOO_LARGE;
    default:
      return "No valid tasks found.";
  }
}

/** After a file was chosen from the Upload menu. */
export function fileImportMessage(result: ImportResult): string {
  switch (result.kind) {
    case "added":
      return countText("imported", result.count);
    case "noTasks":
      return "No valid tasks found in file.";
    case "unreadable":
      return "Failed to read file.";
    case "empty":
      return "Failed to read file content.";
    case "unparsable":
      return "Failed to parse file. Please check the format.";
    case "tooLarge":
      return TOO_LARGE;
  }
}
