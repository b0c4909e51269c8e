// The records of a .csv file. A field that begins with a double quote (after
// any spaces) is read by RFC 4180's rules: commas, line breaks and doubled
// quotes inside it are its text, so a spreadsheet's file and our own History
// export come back as they were written. Every other field runs to the next
// comma as it always did, quotes and all, and is trimmed. A quote that never
// closes means nothing: its line is read as if unquoted, so one stray quote
// can't swallow the rest of the file.

export interface CsvRecord {
  /** The record's text as it stood in the file (for header detection). */
  line: string;
  fields: string[];
}

interface Quoted {
  text: string;
  /** Where the closing quote ends. */
  end: number;
}

/** The quoted field opening at `start` (a `"`), or null when it never closes. */
function readQuoted(text: string, start: number): Quoted | null {
  let value = "";
  let at = start + 1;
  for (;;) {
    const quote = text.indexOf('"', at);
    if (quote < 0) return null;
    value += text.slice(at, quote);
    if (text[quote + 1] !== '"') return { text: value, end: quote + 1 };
    value += '"';
    at = quote + 2;
  }
}

function lineEnd(text: string, from: number): number {
  const end = text.indexOf("\n", from);
  return end < 0 ? text.length : end;
}

export function csvRecords(text: string): CsvRecord[] {
  const records: CsvRecord[] = [];
  let at = 0;
  while (at < text.length) {
    const start = at;
    const fields: string[] = [];
    let quoting = true;
    for (;;) {
      const spaces = /^[ \t]*/.exec(text.slice(at, lineEnd(text, at)))![0].length;
      const quoted = quoting && text[at + spaces] === '"' ? readQuoted(text, at + spaces) : null;
      if (quoted === null && quoting && text[at + spaces] === '"') {
        // Never closed: this record again, with quotes meaning nothing.
        quoting = false;
        fields.length = 0;
        at = start;
        continue;
      }
      let field: string;
      if (quoted) {
        const rest = lineEnd(text, quoted.end);
        const comma = text.indexOf(",", quoted.end);
        const stop = comma >= 0 && comma < rest ? comma : rest;
        field = quoted.text + text.slice(quoted.end, stop).trim();
        at = stop;
      } else {
        const rest = lineEnd(text, at);
        const comma = text.indexOf(",", at);
        const stop = comma >= 0 && comma < rest ? comma : rest;
        field = text.slice(at, stop).trim();
        at = stop;
      }
      fields.push(field);
      if (text[at] === ",") {
        at += 1;
        continue;
      }
      at += 1; // past the line feed, or past the end
      break;
    }
    records.push({ line: text.slice(start, at).trim(), fields });
  }
  return records;
}
