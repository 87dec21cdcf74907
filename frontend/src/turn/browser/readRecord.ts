// The observation a browser turn's read call writes on its row: the record the core writes on a read's
// receipt (ReadFilesObservation), so that a read that found no file at a path lists it, and one that
// found none shows as no success, in the browser edition as in the desktop window.
import type { ReadFilesObservation } from '../../core/pageRecords.generated';
import type { MissReason } from '../../workspace/tools/noFileThere';

/** The record as a row's observation holds it (a feed item's observation is a record of any keys). */
export type ReadRowObservation = ReadFilesObservation & Record<string, unknown>;

/** One path the read named: the file it read, or why it found none. */
export type ReadPath = { path: string; found: true } | { path: string; found: false; reason: MissReason };

/** The core's message for each reason a path gave no file. */
const MISS_MESSAGES: Record<MissReason, string> = { no_such_file: 'No such file exists.', directory: 'Path is a directory, not a file.' };

/** What the model reads of a path that gave no file, in the core's words ("/nope.py: no such file."). */
export function missLine(path: string, reason: MissReason): string {
  return `${rootedPath(path)}: ${reason === 'directory' ? 'directory, not a file' : 'no such file'}.`;
}

/** The path as the core names it to the model: trimmed, forward slashes, one leading "/". */
export function rootedPath(path: string): string {
  return `/${path.trim().replace(/\\/g, '/').replace(/^\/+/, '')}`;
}

const plural = (count: number, suffix = 's') => (count === 1 ? '' : suffix);

function summaryOf(paths: readonly ReadPath[]): string {
  const count = paths.length;
  const misses = paths.filter((entry) => !entry.found) as Extract<ReadPath, { found: false }>[];
  const matches = count - misses.length;
  if (misses.length === 0) return `vovovedi inspected ${count} file${plural(count)}.`;
  if (matches > 0) return `vovovedi inspected ${matches} file${plural(matches)}; ${misses.length} path${plural(misses.length)} returned 0.`;
  if (misses.every((miss) => miss.reason === 'no_such_file')) return `workspace.read_files: ${count} path${plural(count)} — No such file exists.`;
  if (misses.every((miss) => miss.reason === 'directory')) {
    return `workspace.read_files: ${count} path${plural(count)} — director${count === 1 ? 'y' : 'ies'}, not file${plural(count)}.`;
  }
  return `workspace.read_files: ${count} path${plural(count)} — 0 matches.`;
}

/** The read's record: one inspection per path in the order named, its misses and whether it found any file. */
export function readObservation(paths: readonly ReadPath[]): ReadRowObservation {
  const inspections = paths.map((entry) =>
    entry.found
      ? { path: entry.path, status: 'file', found: true }
      : { path: entry.path, status: 'miss', reason: entry.reason, found: false, matchCount: 0, text: `FILE INSPECTED: ${entry.path}\n\n${MISS_MESSAGES[entry.reason]}` },
  );
  const missPaths = paths.filter((entry) => !entry.found).map((entry) => entry.path);
  const matchCount = paths.length - missPaths.length;
  return {
    kind: 'workspace.read_files',
    source: 'vovovedi_blocks',
    summary: summaryOf(paths),
    blocks: [],
    contextBlocks: [],
    inspections,
    matchCount,
    missCount: missPaths.length,
    missPaths,
    noProgress: matchCount === 0 && paths.length > 0,
  };
}
