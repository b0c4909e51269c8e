import { expect, it } from "vitest";
import { type LayerKind, Layers } from "./layers";

it.each<[string, LayerKind[], number | null, boolean]>([
  ["nothing open", [], null, false],
  ["a menu", ["menu"], 0, true],
  ["the spotlight over the editor", ["dialog", "spotlight"], 1, true],
  ["the editor opened over the spotlight still lies beneath it", ["spotlight", "dialog"], 0, true],
  ["the reminder beneath the editor it opened under", ["dialog", "reminder"], 0, true],
  ["two dialogs: the later on top", ["dialog", "dialog"], 1, true],
  ["the deletion confirmation over the spotlight", ["spotlight", "confirm"], 1, true],
  ["the spotlight alone takes nothing from the user", ["spotlight"], 0, false],
])("%s", (_, kinds, top, busy) => {
  const layers = new Layers();
  const open = kinds.map((kind) => layers.add(kind));
  expect(top === null ? layers.topmost() : open.indexOf(layers.topmost()!)).toBe(top ?? undefined);
  expect(layers.busy()).toBe(busy);
});

it("a closed layer gives the top back, once, and says so to listeners", () => {
  const layers = new Layers();
  const editor = layers.add("dialog");
  const spotlight = layers.add("spotlight");
  let told = 0;
  layers.subscribe(() => told++);
  spotlight.close();
  spotlight.close();
  expect(layers.isTopmost(editor)).toBe(true);
  expect(told).toBe(1);
  editor.close();
  expect(layers.any()).toBe(false);
});
