// The state document as the host writes it (tests/fixtures/full_state.json,
// every field present, which the host's tests round-trip too): the page
// loads it and sends it back byte for byte, so the two sides' records can't
// drift apart unnoticed.
import { expect, it } from "vitest";
import text from "../../tests/fixtures/full_state.json?raw";
import { taskReducer } from "./reducer";
import { createInitialState } from "./state";

it("loads the host's full document and writes it back byte for byte", () => {
  const loaded = taskReducer(createInitialState("0.0.0", "2024-05-01T00:00:00.000Z"), {
    type: "hydrate",
    payload: JSON.parse(text),
  });
  expect(JSON.stringify(loaded, null, 2)).toBe(text);
});
