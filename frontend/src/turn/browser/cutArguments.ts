// A tool call whose arguments a cut stream left unfinished: what arrived read
// as an object, its open string and its open objects and arrays closed, and
// the note that tells the model a write was cut off and saved as it came.

/** What the model reads after a file write whose arguments were cut off and closed. */
export const TRUNCATION_NOTE =
  'Previous create/edit had a transport truncation mid-write. Host closed the open field and saved what arrived. Review and edit as needed to finalize.';

/** The tools whose cut-off arguments are saved as they came (a file's text cut short); others are not run. */
export const SALVAGED_WRITES = new Set(['files_create_new', 'files_make_edits']);

const CLOSERS: Record<string, string> = { '{': '}', '[': ']' };

const asObject = (text: string): Record<string, unknown> | null => {
  try {
    const value = JSON.parse(text);
    return value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
  } catch {
    return null;
  }
};

/**
 * The object cut-off arguments hold: the text with its open string closed (`stringClosed`) and its open
 * containers closed; failing that, the text up to its last complete member, closed. Null when no object
 * with a member can be read.
 */
export function salvageArguments(text: string): { args: Record<string, unknown>; stringClosed: boolean } | null {
  const start = text.indexOf('{');
  if (start < 0) return null;
  const stack: string[] = [];
  let inString = false;
  let escaped = false;
  // Where a member ended (a comma outside strings), with the containers open there.
  const cuts: { at: number; open: string[] }[] = [];
  for (let i = start; i < text.length; i += 1) {
    const c = text[i];
    if (inString) {
      if (escaped) escaped = false;
      else if (c === '\\') escaped = true;
      else if (c === '"') inString = false;
    } else if (c === '"') inString = true;
    else if (c === '{' || c === '[') stack.push(c);
    else if (c === '}' || c === ']') stack.pop();
    else if (c === ',') cuts.push({ at: i, open: [...stack] });
  }
  const close = (body: string, open: readonly string[]) => body + [...open].reverse().map((c) => CLOSERS[c]).join('');
  if (inString) {
    const body = (escaped ? text.slice(start, -1) : text.slice(start)) + '"';
    const args = asObject(close(body, stack));
    if (args && Object.keys(args).length > 0) return { args, stringClosed: true };
  } else {
    const args = asObject(close(text.slice(start).replace(/[\s,:]+$/, ''), stack));
    if (args && Object.keys(args).length > 0) return { args, stringClosed: false };
  }
  for (let index = cuts.length - 1; index >= 0; index -= 1) {
    const args = asObject(close(text.slice(start, cuts[index].at), cuts[index].open));
    if (args && Object.keys(args).length > 0) return { args, stringClosed: false };
  }
  return null;
}
