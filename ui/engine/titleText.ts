// What a task's title may hold, wherever it came from (the editor, typed or
// imported lines, the command line): text on one line, not control codes.
// A line break (CR LF, CR, LF, NEL, the Unicode line and paragraph
// separators) or a tab becomes one space, so words typed on two lines stay
// two words; NUL and the other C0 and C1 controls and DEL are taken out.
// Runs of spaces stay as typed. The host's client keeps the same rule for
// the command line's lines.
const BREAKS = /\r\n|[\t\n\r\u0085\u2028\u2029]/g;
// eslint-disable-next-line no-control-regex -- control characters are what this removes
const CONTROLS = /[\u0000-\u0008\u000a-\u001f\u007f-\u009f]/g;

export function titleText(title: string): string {
  return title.replace(BREAKS, " ").replace(CONTROLS, "");
}
