// The diff view's line matcher: old lines paired with new lines greedily and
// in order (not a longest-common-subsequence search), the skipped lines in
// between shown as removed and added under a hunk header. Every matched line
// is listed, so the view shows the whole file.

export type DiffEntry =
  | { kind: 'header'; oldStart: number; oldCount: number; newStart: number; newCount: number }
  | { kind: 'removed'; oldLine: number; text: string }
  | { kind: 'added'; newLine: number; text: string }
  | { kind: 'context'; oldLine: number; newLine: number; text: string };

/** CRLF read as LF; an empty text has no lines; one trailing line feed is dropped before splitting. */
export function splitLines(text: string): string[] {
  if (text === '') return [];
  const unified = text.replace(/\r\n/g, '\n');
  return (unified.endsWith('\n') ? unified.slice(0, -1) : unified).split('\n');
}

export function matchLines(oldLines: readonly string[], newLines: readonly string[]): DiffEntry[] {
  const positions = new Map<string, number[]>();
  newLines.forEach((line, index) => {
    const list = positions.get(line);
    if (list) list.push(index);
    else positions.set(line, [index]);
  });
  const pairs: [number, number][] = [];
  let lastNew = -1;
  oldLines.forEach((line, oldIndex) => {
    const found = positions.get(line)?.find((position) => position > lastNew);
    if (found === undefined) return;
    pairs.push([oldIndex, found]);
    lastNew = found;
  });

  const entries: DiffEntry[] = [];
  let oldCursor = 0;
  let newCursor = 0;
  const emitGap = (oldEnd: number, newEnd: number) => {
    if (oldEnd === oldCursor && newEnd === newCursor) return;
    entries.push({ kind: 'header', oldStart: oldCursor + 1, oldCount: oldEnd - oldCursor, newStart: newCursor + 1, newCount: newEnd - newCursor });
    for (let i = oldCursor; i < oldEnd; i += 1) entries.push({ kind: 'removed', oldLine: i + 1, text: oldLines[i] });
    for (let i = newCursor; i < newEnd; i += 1) entries.push({ kind: 'added', newLine: i + 1, text: newLines[i] });
  };
  for (const [oldIndex, newIndex] of pairs) {
    emitGap(oldIndex, newIndex);
    entries.push({ kind: 'context', oldLine: oldIndex + 1, newLine: newIndex + 1, text: oldLines[oldIndex] });
    oldCursor = oldIndex + 1;
    newCursor = newIndex + 1;
  }
  emitGap(oldLines.length, newLines.length);
  return entries;
}

export function headerText(entry: Extract<DiffEntry, { kind: 'header' }>): string {
  return `@@ -${entry.oldStart},${entry.oldCount} +${entry.newStart},${entry.newCount} @@`;
}

export function diffCounts(entries: readonly DiffEntry[]): { added: number; removed: number } {
  let added = 0;
  let removed = 0;
  for (const entry of entries) {
    if (entry.kind === 'added') added += 1;
    else if (entry.kind === 'removed') removed += 1;
  }
  return { added, removed };
}

export const BASELINE_NOT_TEXT = 'Diff unavailable: original file content was not returned as text.';
export const CURRENT_NOT_TEXT = 'Diff unavailable: current file content was not returned as text.';
export const CURRENT_UNREADABLE = 'Diff unavailable: could not read current file content.';
export const ROOT_REQUIRED = 'Open folder required for diff read.';

/**
 * A stored or read content as text: a text unchanged, a missing value as an
 * empty text, bytes decoded as UTF-8, an object's `content`, `text` or `body`
 * text; null for anything else.
 */
export function contentAsText(value: unknown): string | null {
  if (typeof value === 'string') return value;
  if (value === undefined || value === null) return '';
  if (ArrayBuffer.isView(value)) return new TextDecoder('utf-8').decode(new Uint8Array(value.buffer, value.byteOffset, value.byteLength));
  if (Object.prototype.toString.call(value) === '[object ArrayBuffer]') return new TextDecoder('utf-8').decode(new Uint8Array(value as ArrayBuffer));
  if (typeof value === 'object') {
    const raw = value as Record<string, unknown>;
    for (const key of ['content', 'text', 'body']) if (typeof raw[key] === 'string') return raw[key] as string;
  }
  return null;
}
