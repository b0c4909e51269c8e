/**
 * A running time as an element of its own, made anew whenever its text
 * changes rather than having its text rewritten in place. WebKitGTK answers
 * an in-place text change by keeping the window's display link running for
 * some twenty frames; a new element costs one repaint. With a clock that
 * changes every second, that difference is most of the window's work at
 * rest.
 */
/** What marks each of them, for those who watch the page change. */
export const CLOCK_CLASS = "live-clock";

export function clockElement(text: string): HTMLSpanElement {
  const element = document.createElement("span");
  element.className = CLOCK_CLASS;
  // Left to right in every language: "-01:30" keeps its sign in front.
  element.dir = "ltr";
  element.textContent = text;
  return element;
}
