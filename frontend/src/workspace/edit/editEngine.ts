// The anchored edit the page-side workspace backends share: the agent names
// a block of the file (the anchor) and what to do there; the engine answers
// the new content and the words the agent reads back.
import { appliedMessage, linesAround, notAppliedMessage, previewOf, type EditAction } from './editMessages';

export type EditMode = 'replace' | 'replace_file' | 'append' | 'prepend' | 'insert_after' | 'insert_before';

export interface EditRequest {
  path: string;
  /** The file was there before the edit. */
  existed: boolean;
  /** The file's text before the edit; empty when new. */
  originalContent: string;
  /** The anchor. */
  searchText: string;
  replaceText: string;
  replaceFileEntirely?: boolean;
  mode?: string | null;
  /** The backend's name in the messages. */
  backendLabel?: string;
}

export interface EditRange {
  mode: EditMode;
  oldStart: number;
  oldEnd: number;
  newStart: number;
  newEnd: number;
  lineDelta: number;
}

export interface AppliedEdit {
  applied: true;
  path: string;
  oldLineCount: number;
  newContent: string;
  newLineCount: number;
  editRange?: EditRange;
  message: string;
}

export interface RefusedEdit {
  applied: false;
  message: string;
}

export type EditOutcome = AppliedEdit | RefusedEdit;

export const DEFAULT_BACKEND_LABEL = 'Workspace';

const CONTEXT_LINES = 4;
const MATCH_CONTEXT_LINES = 2;
const MATCHES_SHOWN = 5;
const MODES: readonly string[] = ['replace', 'replace_file', 'append', 'prepend', 'insert_after', 'insert_before'];
/** Modes that need no anchor. */
const ANCHORLESS_MODES: readonly string[] = ['append', 'prepend', 'insert_before', 'insert_after', 'replace_file'];

export function anchorNotFound(path: string): string {
  return `Edit anchor not found in live file content for ${path}.`;
}

export function resolveEditMode(mode: string | null | undefined, replaceFileEntirely = false): EditMode {
  if (replaceFileEntirely) return 'replace_file';
  return MODES.includes(mode ?? '') ? (mode as EditMode) : 'replace';
}

const toLineFeeds = (text: string): string => String(text ?? '').replace(/\r\n/g, '\n');

/** The number of parts a text splits into at line feeds; 0 for an empty text. */
export function lineCount(text: string): number {
  return text === '' ? 0 : text.split('\n').length;
}

/**
 * True when the backend should write the file without reading its old text:
 * the mode "new_file", or no anchor for a mode that would look for one.
 */
export function isTreatedAsNew(request: Pick<EditRequest, 'mode' | 'searchText' | 'replaceFileEntirely'>): boolean {
  if (request.mode === 'new_file') return true;
  const mode = resolveEditMode(request.mode, request.replaceFileEntirely === true);
  return toLineFeeds(request.searchText) === '' && !ANCHORLESS_MODES.includes(mode);
}

/** The search text, then the body of each fenced block inside it; no empty or repeated ones. */
function anchorCandidates(searchText: string): string[] {
  const out: string[] = [];
  const add = (candidate: string) => {
    if (candidate !== '' && !out.includes(candidate)) out.push(candidate);
  };
  add(searchText);
  for (const match of searchText.matchAll(/```[^\s`]*\n([\s\S]*?)```/g)) add(match[1]);
  return out;
}

/** Offsets of the non-overlapping occurrences of `needle`, each search resuming after the previous match. */
function occurrencesOf(haystack: string, needle: string): number[] {
  const out: number[] = [];
  let from = 0;
  for (;;) {
    const at = haystack.indexOf(needle, from);
    if (at < 0) return out;
    out.push(at);
    from = at + needle.length;
  }
}

const lineAt = (text: string, offset: number): number => {
  let line = 1;
  for (let i = text.indexOf('\n'); i >= 0 && i < offset; i = text.indexOf('\n', i + 1)) line += 1;
  return line;
};

interface Anchor {
  text: string;
  offsets: number[];
}

function findAnchor(original: string, candidates: readonly string[], path: string): Anchor {
  let several: Anchor | null = null;
  for (const text of candidates) {
    const offsets = occurrencesOf(original, text);
    if (offsets.length === 1) return { text, offsets };
    if (offsets.length > 1 && !several) several = { text, offsets };
  }
  if (several) return several;
  throw new Error(anchorNotFound(path));
}

/** The applied outcome whose block is lines `start`..`end` of the new content, with context. */
function applied(
  request: EditRequest,
  action: EditAction,
  oldLineCount: number,
  newContent: string,
  block: { start: number; end: number } | 'whole',
  editRange?: Omit<EditRange, 'lineDelta'>,
): AppliedEdit {
  const newLineCount = lineCount(newContent);
  const shown = block === 'whole' ? newContent : linesAround(newContent.split('\n'), block.start, block.end, CONTEXT_LINES).join('\n');
  return {
    applied: true,
    path: request.path,
    oldLineCount,
    newContent,
    newLineCount,
    ...(editRange ? { editRange: { ...editRange, lineDelta: newLineCount - oldLineCount } } : {}),
    message: appliedMessage(action, request.path, shown),
  };
}

const isBlank = (text: string): boolean => text.trim() === '';
const isStyleSheet = (path: string): boolean => /\.(css|scss)$/i.test(path);

/** What goes between the text before the joint and the text after it. */
function joinSeparator(path: string, before: string, after: string): string {
  if (before === '' || after === '') return '';
  if (isStyleSheet(path)) {
    if (/\n[ \t]*\n$/.test(before) || /^[ \t]*\n$/.test(before)) return '';
    return before.endsWith('\n') ? '\n' : '\n\n';
  }
  return before.endsWith('\n') ? '' : '\n';
}

/**
 * Applies an edit request to the file's text. Throws when the anchor occurs
 * nowhere in the file; an edit that would be ambiguous or destructive comes
 * back not applied, with its reason.
 */
export function applyEdit(request: EditRequest): EditOutcome {
  const mode = resolveEditMode(request.mode, request.replaceFileEntirely === true);
  const label = request.backendLabel || DEFAULT_BACKEND_LABEL;
  const replacement = toLineFeeds(request.replaceText);
  const original = toLineFeeds(request.originalContent);
  const oldLineCount = lineCount(original);
  const replacementLines = lineCount(replacement);
  const blockEnd = (start: number) => Math.max(start, start + replacementLines - 1);

  if (mode === 'replace_file') {
    return applied(request, request.existed ? 'replaced' : 'created', oldLineCount, replacement, 'whole');
  }

  if (mode === 'append' || mode === 'prepend') {
    const appending = mode === 'append';
    const separator = joinSeparator(request.path, appending ? original : replacement, appending ? replacement : original);
    const newContent = appending ? original + separator + replacement : replacement + separator + original;
    // The replacement begins on the line after every line feed before it.
    const start = appending ? lineCount(`${original}${separator}`) || 1 : 1;
    const end = blockEnd(start);
    const oldRange = appending ? { oldStart: oldLineCount + 1, oldEnd: oldLineCount } : { oldStart: 1, oldEnd: 0 };
    return applied(request, appending ? 'appended' : 'prepended', oldLineCount, newContent, { start, end }, {
      mode,
      ...oldRange,
      newStart: start,
      newEnd: end,
    });
  }

  const candidates = anchorCandidates(toLineFeeds(request.searchText));
  if (candidates.length === 0) {
    if (request.existed && !isBlank(original)) {
      return {
        applied: false,
        message: notAppliedMessage(request.path, `No edit anchor was provided for mode "${mode}". ${label} did not write.`, [
          'Existing file preview:',
          previewOf(original),
          '',
          'Replacement preview:',
          previewOf(replacement),
        ]),
      };
    }
    if (request.existed && isBlank(replacement)) {
      return {
        applied: false,
        message: notAppliedMessage(request.path, `Empty replacement for hollow file "${request.path}". ${label} did not write.`),
      };
    }
    return applied(request, request.existed ? 'replaced' : 'created', oldLineCount, replacement, 'whole');
  }

  const anchor = findAnchor(original, candidates, request.path);
  const originalLines = original.split('\n');
  const spanOf = (offset: number) => ({ start: lineAt(original, offset), end: lineAt(original, offset + anchor.text.length - 1) });

  if (anchor.offsets.length > 1) {
    const details: string[] = [];
    anchor.offsets.slice(0, MATCHES_SHOWN).forEach((offset, index) => {
      const span = spanOf(offset);
      details.push(`Match ${index + 1}:`, ...linesAround(originalLines, span.start, span.end, MATCH_CONTEXT_LINES, true));
    });
    if (anchor.offsets.length > MATCHES_SHOWN) details.push(`... ${anchor.offsets.length - MATCHES_SHOWN} more matches omitted.`);
    details.push('', 'Inspect the smallest current block that uniquely identifies the intended edit location.');
    return {
      applied: false,
      message: notAppliedMessage(
        request.path,
        `Exact anchored block matched ${anchor.offsets.length} locations. ${label} did not write.`,
        details,
      ),
    };
  }

  const offset = anchor.offsets[0];
  const matchEnd = offset + anchor.text.length;
  const { start: s, end: e } = spanOf(offset);
  let newContent: string;
  if (mode === 'insert_before') newContent = original.slice(0, offset) + replacement + original.slice(offset);
  else if (mode === 'insert_after') newContent = original.slice(0, matchEnd) + replacement + original.slice(matchEnd);
  else newContent = original.slice(0, offset) + replacement + original.slice(matchEnd);
  const start = mode === 'insert_after' ? e : s;
  const end = blockEnd(start);
  const oldStart = mode === 'insert_after' ? e + 1 : s;
  const oldEnd = mode === 'insert_before' ? s - 1 : e;
  const action: EditAction = mode === 'replace' ? 'edited' : 'inserted';
  return applied(request, action, oldLineCount, newContent, { start, end }, { mode, oldStart, oldEnd, newStart: start, newEnd: end });
}

/**
 * Applies an edit to a backend's current text of the file: `readIfAny` gives
 * the text, or null when the file is not there (it is not read for an edit
 * that makes the file anew). `fresh` says the edit was taken as a new file;
 * the caller writes the result.
 */
export async function editCurrentText(
  request: Omit<EditRequest, 'existed' | 'originalContent'>,
  readIfAny: () => Promise<string | null>,
): Promise<{ outcome: EditOutcome; fresh: boolean }> {
  const fresh = isTreatedAsNew(request);
  const before = fresh ? null : await readIfAny();
  return { outcome: applyEdit({ ...request, existed: before !== null, originalContent: before ?? '' }), fresh };
}
