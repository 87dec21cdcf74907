// The change record's pure parts: making a record of one change, the ledger
// mutation it becomes, and a path's change meta worked out again from the
// records that remain of it.
import { lineDiffStats } from '../lineDiff';
import type { ChangeAuthor, ChangeMeta, ChangeRecord, DiffStats } from '../types';

export type ChangeOperation = ChangeRecord['operation'];

function randomLetters(): string {
  return Math.random().toString(36).slice(2, 10) || '0';
}

/** Milliseconds since the epoch, "-", random base-36 letters. */
export function changeId(now: number = Date.now()): string {
  return `${now}-${randomLetters()}`;
}

export function isEmptyDiff(stats: DiffStats | null | undefined): boolean {
  return !stats || (!stats.binary && stats.added === 0 && stats.removed === 0);
}

/** A record of one change; null when the two texts differ in no line. */
export function buildChangeRecord(
  path: string,
  operation: ChangeOperation,
  source: ChangeAuthor,
  before: string | null,
  after: string | null,
  now: number = Date.now(),
): ChangeRecord | null {
  const diffStats = lineDiffStats(before ?? '', after ?? '');
  if (isEmptyDiff(diffStats)) return null;
  return {
    id: changeId(now),
    path,
    operation,
    source,
    beforeContent: before,
    afterContent: after,
    diffStats,
    createdAt: new Date(now).toISOString(),
  };
}

/**
 * The text a new record of `path` starts from, as one string with the text the record before it ended in
 * (or the path's original) when they agree: a chain of edits to one file then keeps one copy of each
 * version, not two, for as long as the change record holds them. `newer` holds records made since
 * `history`, oldest first.
 */
export function sharedBefore(
  text: string | null | undefined,
  path: string,
  history: readonly ChangeRecord[],
  original: string | undefined,
  newer: readonly ChangeRecord[] = [],
): string | null | undefined {
  if (typeof text !== 'string') return text;
  let newest: ChangeRecord | undefined;
  for (let at = newer.length - 1; at >= 0 && !newest; at -= 1) if (newer[at].path === path) newest = newer[at];
  newest ??= history.find((entry) => entry.path === path);
  if (newest && newest.afterContent === text) return newest.afterContent;
  if (original === text) return original;
  return text;
}

/** One file of a ledger mutation. */
export interface MutationFile {
  path: string;
  operation: 'add' | 'modify' | 'delete' | 'undo';
  beforeContent: string;
  afterContent: string;
  /** The folders the write made, nearest the file first; an undo of the change removes them while empty. */
  createdFolders?: string[];
}

/** A mutation as the core's ledger takes it. */
export interface WorkspaceMutation {
  id: string;
  threadId?: string;
  turnId?: string;
  toolName: string;
  createdAt: string;
  summary: Record<string, unknown>;
  files: MutationFile[];
}

/** The ledger's form of a change record: one file, its texts as given (missing ones empty). */
export function mutationOfRecord(record: ChangeRecord, threadId: string, toolName: string): WorkspaceMutation {
  const mutation: WorkspaceMutation = {
    id: `change:${record.id}`,
    toolName,
    createdAt: record.createdAt,
    summary: { source: record.source, diffStats: record.diffStats },
    files: [
      {
        path: record.path,
        operation: record.operation ?? 'modify',
        beforeContent: record.beforeContent ?? '',
        afterContent: record.afterContent ?? '',
      },
    ],
  };
  if (threadId) mutation.threadId = threadId;
  return mutation;
}

/** A rollback id: "rollback:" and a random UUID (or the time and random letters). */
export function rollbackId(now: number = Date.now()): string {
  const uuid = typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function' ? crypto.randomUUID() : '';
  return `rollback:${uuid || `${now}-${randomLetters()}`}`;
}

/**
 * The meta of a path from its remaining records (newest first): the oldest
 * record's before text against the newest's after text. Null when nothing
 * is left to show.
 */
export function metaFromRecords(records: readonly ChangeRecord[]): ChangeMeta | null {
  if (records.length === 0) return null;
  const newest = records[0];
  const oldest = records[records.length - 1];
  const before = oldest.beforeContent ?? '';
  const after = newest.afterContent ?? '';
  let status: ChangeMeta['status'] | null;
  if (newest.operation === 'delete') status = 'deleted';
  else if (oldest.operation === 'add') status = 'added';
  else if (before === after) status = null;
  else status = 'modified';
  const diffStats = newest.operation === 'delete' ? newest.diffStats : lineDiffStats(before, after);
  if (!status || isEmptyDiff(diffStats)) return null;
  return { status, lastModifiedBy: newest.source, lastModifiedAt: newest.createdAt, diffStats, rollbackable: true };
}

/** A record restores by itself when it adds a file or carries the text before. */
export function restoresByItself(record: ChangeRecord | null | undefined): boolean {
  if (!record) return false;
  return record.operation === 'add' || (record.operation as string) === 'added' || typeof record.beforeContent === 'string';
}
