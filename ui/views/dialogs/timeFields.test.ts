import { describe, expect, it } from "vitest";
import {
  checkEditor,
  editAddTimeField,
  editEditorField,
  editorFieldsFor,
  limitText,
  pillText,
} from "./timeFields";

describe("editor fields", () => {
  it.each([
    [{ hours: 0, minutes: 30 }, "hours", "4", { hours: 4, minutes: 0 }],
    [{ hours: 4, minutes: 0 }, "minutes", "30", { hours: 4, minutes: 0 }],
    [{ hours: 0, minutes: 0 }, "hours", "9", { hours: 4, minutes: 0 }],
    [{ hours: 2, minutes: 0 }, "hours", "-2", { hours: 0, minutes: 0 }],
    [{ hours: 2, minutes: 10 }, "minutes", "", { hours: 2, minutes: 0 }],
    [{ hours: 2, minutes: 10 }, "minutes", "abc", { hours: 2, minutes: 10 }],
    [{ hours: 1, minutes: 0 }, "minutes", "75", { hours: 1, minutes: 59 }],
  ] as const)("%j: %s %j gives %j", (current, field, text, next) => {
    expect(editEditorField(current, field, text)).toEqual(next);
  });

  it.each([
    [5 * 3600, { hours: 4, minutes: 0 }],
    [90, { hours: 0, minutes: 1 }],
    [undefined, { hours: 0, minutes: 0 }],
  ])("a stored %s s opens as %j", (seconds, fields) => {
    expect(editorFieldsFor(seconds)).toEqual(fields);
  });

  it.each([
    ["   ", false, { hours: 0, minutes: 0 }, true, "Task title is required."],
    ["T", true, { hours: 0, minutes: 0 }, true, "Please provide a positive amount of time."],
    ["T", false, { hours: 0, minutes: 0 }, true, "Please provide a time limit before continuing."],
  ])("checks %j in order", (title, ticked, fields, requireTime, error) => {
    expect(checkEditor(title, ticked, fields, requireTime)).toEqual({ ok: false, error });
  });

  it("submits the trimmed title, and seconds only when ticked", () => {
    expect(checkEditor("  Two\nlines ", true, { hours: 1, minutes: 5 }, false)).toEqual({
      ok: true,
      title: "Two\nlines",
      seconds: 3900,
    });
    expect(checkEditor("T", false, { hours: 1, minutes: 5 }, false)).toEqual({
      ok: true,
      title: "T",
      seconds: undefined,
    });
  });
});

describe("add-time fields", () => {
  it.each([
    [{ hours: 0, minutes: 5 }, "hours", "-1", { hours: 0, minutes: 5 }],
    [{ hours: 0, minutes: 5 }, "hours", "7", { hours: 3, minutes: 5 }],
    [{ hours: 0, minutes: 5 }, "minutes", "", { hours: 0, minutes: 0 }],
    [{ hours: 0, minutes: 5 }, "minutes", "2.9", { hours: 0, minutes: 2 }],
  ] as const)("%j: %s %j gives %j", (current, field, text, next) => {
    expect(editAddTimeField(current, field, text)).toEqual(next);
  });

  it("writes the pill and the limits", () => {
    expect(pillText({ hours: 0, minutes: 5 })).toBe("05m");
    expect(pillText({ hours: 1, minutes: 5 })).toBe("1h 05m");
    expect(limitText(240)).toBe("4h 00m.");
    expect(limitText(180)).toBe("3h 00m.");
  });
});
