// What a task's title may hold, wherever it came from (the editor, typed or
// imported lines, the command line): text, not control codes. NUL and the
// other C0 and C1 controls and DEL are taken out, a tab becomes a space.
// The host's client keeps the same rule for the command line's lines.
// eslint-disable-next-line no-control-regex -- control characters are what this removes
const CONTROLS = /[\u0000-\u0008\u000a-\u001f\u007f-\u009f]/g;

export function titleText(title: string): string {
  return title.replaceAll("\t", " ").replace(CONTROLS, "");
}
