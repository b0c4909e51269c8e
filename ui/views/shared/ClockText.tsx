/**
 * A running time, as an element that is replaced whenever its text changes
 * rather than having its text rewritten in place. WebKitGTK answers an
 * in-place text change by keeping the window's display link running for
 * some twenty frames; a new element costs one repaint. With a clock that
 * changes every second, that difference is most of the window's work at
 * rest.
 */
export function ClockText({ text }: { text: string }) {
  // Left to right in every language: "-01:30" keeps its sign in front.
  return (
    <span key={text} dir="ltr">
      {text}
    </span>
  );
}
