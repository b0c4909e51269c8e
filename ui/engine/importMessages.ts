// What the toast says after an import.
import type { ImportResult } from "./importText";
import { t } from "../i18n/translate";

/** After the bulk-add dialog's "Add Tasks". */
export function typedImportMessage(result: ImportResult): string {
  switch (result.kind) {
    case "added":
      return t("import.added", { count: result.count });
    case "unparsable":
      return t("import.unparsableTyped");
    case "tooLarge":
      return t("import.tooLarge");
    default:
      return t("import.noTasksTyped");
  }
}

/** After a file was chosen from the Upload menu. */
export function fileImportMessage(result: ImportResult): string {
  switch (result.kind) {
    case "added":
      return t("import.imported", { count: result.count });
    case "noTasks":
      return t("import.noTasksFile");
    case "unreadable":
      return t("import.unreadable");
    case "empty":
      return t("import.empty");
    case "unparsable":
      return t("import.unparsableFile");
    case "tooLarge":
      return t("import.tooLarge");
  }
}
