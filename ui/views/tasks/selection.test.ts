import { describe, expect, it } from "vitest";
import { task } from "../../engine/testing";
import {
  EMPTY_SELECTION,
  afterSelectionDeleted,
  dropOrder,
  makeActiveOrder,
  planSelectionDeletion,
  selectOnClick,
  showMoreLabel,
} from "./selection";

const plain = { shiftKey: false, ctrlKey: false, metaKey: false };
const shift = { ...plain, shiftKey: true };
const ctrl = { ...plain, ctrlKey: true };
// Display order: newest first.
const display = ["g", "f", "e", "d", "c", "b", "a"].map((id) => task(id));

describe("selectOnClick", () => {
  it("selects one row, toggles with Ctrl/Cmd, and ranges with Shift over hidden rows", () => {
    let selection = selectOnClick(EMPTY_SELECTION, "b", plain, display); // b is hidden when collapsed
    expect(selection).toEqual({ selectedTaskIds: ["b"], selectionAnchorId: "b", targetTaskId: "b" });
    selection = selectOnClick(selection, "f", shift, display);
    expect(selection).toEqual({
      selectedTaskIds: ["f", "e", "d", "c", "b"],
      selectionAnchorId: "b",
      targetTaskId: "f",
    });
    selection = selectOnClick(selection, "d", ctrl, display);
    expect(selection.selectedTaskIds).toEqual(["f", "e", "c", "b"]);
    expect(selection.selectionAnchorId).toBe("d");
    selection = selectOnClick(selection, "d", { ...plain, metaKey: true }, display);
    expect(selection.selectedTaskIds).toEqual(["f", "e", "c", "b", "d"]);
  });

  it("falls through without an anchor, and changes nothing when the anchor is gone", () => {
    expect(selectOnClick(EMPTY_SELECTION, "c", shift, display).selectedTaskIds).toEqual(["c"]);
    const stale = { selectedTaskIds: ["x"], selectionAnchorId: "x", targetTaskId: "x" };
    expect(selectOnClick(stale, "c", shift, display)).toBe(stale);
  });

  it("keeps a single row selected on a plain click", () => {
    const selection = selectOnClick(EMPTY_SELECTION, "c", plain, display);
    expect(selectOnClick(selection, "c", plain, display).selectedTaskIds).toEqual(["c"]);
  });
});

describe("deleting the selection", () => {
  it.each([
    { selected: ["a"], active: "a", plan: { kind: "none" } },
    { selected: ["a", "b"], active: "a", plan: { kind: "now", taskId: "b" } },
    { selected: ["c", "a", "b"], active: "a", plan: { kind: "confirm", taskIds: ["c", "b"] } },
    { selected: ["c", "b"], active: undefined, plan: { kind: "confirm", taskIds: ["c", "b"] } },
  ])("$selected with active $active", ({ selected, active, plan }) => {
    expect(planSelectionDeletion(selected, active)).toEqual(plan);
  });

  it("empties the selection and forgets a deleted target", () => {
    const selection = { selectedTaskIds: ["b", "c"], selectionAnchorId: "b", targetTaskId: "c" };
    expect(afterSelectionDeleted(selection, ["b", "c"])).toEqual(EMPTY_SELECTION);
    expect(afterSelectionDeleted(selection, ["b"]).targetTaskId).toBe("c");
  });
});

describe("reordering", () => {
  const queue = ["a", "b", "c", "d"].map((id) => task(id));

  it("Make Active puts the chosen task right after the active one, or first", () => {
    expect(makeActiveOrder(queue, "d", "b")).toEqual(["a", "b", "d", "c"]);
    expect(makeActiveOrder(queue, "c", undefined)).toEqual(["c", "a", "b", "d"]);
  });

  it("dropping the top row of a collapsed eight onto the fifth keeps the hidden three in place", () => {
    const eight = ["h", "g", "f", "e", "d", "c", "b", "a"].map((id) => task(id));
    expect(dropOrder(eight, "h", "d")).toEqual(["a", "b", "c", "h", "d", "e", "f", "g"]);
  });
});

it.each([
  [false, 2, "+ Show 2 More Tasks"],
  [false, 1, "+ Show 1 More Task"],
  [true, 2, "\u2212 Show Less"],
])("show-more label (expanded %s, %s hidden)", (expanded, hidden, label) => {
  expect(showMoreLabel(expanded, hidden)).toBe(label);
});
