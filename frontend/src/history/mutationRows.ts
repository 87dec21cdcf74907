// The mutation ledger in the history file: mutations, their files and the
// content snapshots they share by digest.
import type { Statements } from './statements';
import { MUTATION_FILES_REQUIRED, MUTATION_ID_MISSING, MUTATION_ID_REQUIRED, type HistoryMutation, type HistoryMutationFile, type MutationInput } from './types';
import { isRecord, jsonOrNull, nowIso, parsedJson, trimmedOrNull, withoutMissing, type Row } from './values';

export interface Snapshot {
  id: string;
  sha256: string;
  content: string;
  byteLength: number;
  lineCount: number;
}

/** A ledger path: one leading "/", slashes only, no repeated slashes. */
export function ledgerPath(path: string): string {
  return `/${path.replace(/\\/g, '/')}`.replace(/\/{2,}/g, '/');
}

async function sha256Hex(bytes: Uint8Array): Promise<string> {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes as Uint8Array<ArrayBuffer>));
  return Array.from(digest, (byte) => byte.toString(16).padStart(2, '0')).join('');
}

/** The snapshot of a content: line endings made LF, named by the SHA-256 of its UTF-8 bytes. */
export async function snapshotOf(content: string): Promise<Snapshot> {
  const normalised = content.replace(/\r\n/g, '\n');
  const bytes = new TextEncoder().encode(normalised);
  const sha256 = await sha256Hex(bytes);
  const lineCount = normalised === '' ? 0 : normalised.split('\n').length;
  return { id: `sha256:${sha256}`, sha256, content: normalised, byteLength: bytes.length, lineCount };
}

/** Checks a mutation before it is queued: it needs an id and at least one file. */
export function checkMutation(mutation: MutationInput | null | undefined): { id: string; files: Row[] } {
  const id = trimmedOrNull(mutation?.id);
  if (!id) throw new Error(MUTATION_ID_REQUIRED);
  const files = Array.isArray(mutation?.files) ? (mutation.files as unknown[]).filter(isRecord) : [];
  if (files.length === 0) throw new Error(MUTATION_FILES_REQUIRED);
  return { id, files };
}

export function checkMutationId(mutationId: unknown): string {
  const id = trimmedOrNull(mutationId);
  if (!id) throw new Error(MUTATION_ID_MISSING);
  return id;
}

/** The snapshots of every file's before and after contents, worked out before the transaction. */
export async function snapshotsOfFiles(files: Row[]): Promise<{ before: Snapshot | null; after: Snapshot | null }[]> {
  const of = (value: unknown) => (typeof value === 'string' ? snapshotOf(value) : Promise.resolve(null));
  return Promise.all(files.map(async (file) => ({ before: await of(file.beforeContent), after: await of(file.afterContent) })));
}

const UPSERT_MUTATION = `INSERT INTO workspace_mutations (id, thread_id, turn_id, raw_event_storage_id, tool_call_id, tool_name, status, created_at, rolled_back_at, rollback_mutation_id, summary_json)
  VALUES (?, ?, ?, ?, ?, ?, ?, ?, NULL, NULL, ?)
  ON CONFLICT(id) DO UPDATE SET thread_id = excluded.thread_id, turn_id = excluded.turn_id,
    raw_event_storage_id = excluded.raw_event_storage_id, tool_call_id = excluded.tool_call_id, tool_name = excluded.tool_name,
    status = excluded.status, created_at = excluded.created_at, summary_json = excluded.summary_json`;

const UPSERT_FILE = `INSERT INTO workspace_mutation_files (mutation_id, path, operation, mode, block_id, range_json, before_snapshot_id, after_snapshot_id, before_sha256, after_sha256, args_json)
  VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)
  ON CONFLICT(mutation_id, path) DO UPDATE SET operation = excluded.operation, mode = excluded.mode, block_id = excluded.block_id,
    range_json = excluded.range_json, before_snapshot_id = excluded.before_snapshot_id, after_snapshot_id = excluded.after_snapshot_id,
    before_sha256 = excluded.before_sha256, after_sha256 = excluded.after_sha256, args_json = excluded.args_json`;

const INSERT_SNAPSHOT =
  'INSERT OR IGNORE INTO file_snapshots (id, sha256, content, byte_length, line_count, created_at) VALUES (?, ?, ?, ?, ?, ?)';

export function recordMutationRows(
  statements: Statements,
  mutation: MutationInput,
  checked: { id: string; files: Row[] },
  snapshots: { before: Snapshot | null; after: Snapshot | null }[],
): void {
  const now = nowIso();
  statements.transaction(() => {
    statements.run(UPSERT_MUTATION, [
      checked.id,
      trimmedOrNull(mutation.threadId),
      trimmedOrNull(mutation.turnId),
      trimmedOrNull(mutation.rawEventStorageId),
      trimmedOrNull(mutation.toolCallId),
      trimmedOrNull(mutation.toolName) ?? trimmedOrNull(mutation.reason) ?? 'workspace_mutation',
      trimmedOrNull(mutation.status) ?? 'applied',
      trimmedOrNull(mutation.createdAt) ?? now,
      JSON.stringify(isRecord(mutation.summary) ? mutation.summary : {}),
    ]);
    checked.files.forEach((file, index) => {
      const { before, after } = snapshots[index];
      for (const snapshot of [before, after]) {
        if (snapshot) statements.run(INSERT_SNAPSHOT, [snapshot.id, snapshot.sha256, snapshot.content, snapshot.byteLength, snapshot.lineCount, now]);
      }
      statements.run(UPSERT_FILE, [
        checked.id,
        ledgerPath(String(file.path ?? '')),
        trimmedOrNull(file.operation) ?? 'modify',
        trimmedOrNull(file.mode),
        trimmedOrNull(file.blockId),
        jsonOrNull(file.range),
        before?.id ?? null,
        after?.id ?? null,
        before?.sha256 ?? null,
        after?.sha256 ?? null,
        jsonOrNull(file.args),
      ]);
    });
  });
  pruneSnapshots(statements);
}

/** Deletes every snapshot no mutation file refers to. */
export function pruneSnapshots(statements: Statements): void {
  statements.run(`DELETE FROM file_snapshots WHERE id NOT IN (
    SELECT before_snapshot_id FROM workspace_mutation_files WHERE before_snapshot_id IS NOT NULL
    UNION SELECT after_snapshot_id FROM workspace_mutation_files WHERE after_snapshot_id IS NOT NULL)`);
}

function mutationFile(row: Row): HistoryMutationFile {
  return withoutMissing({
    path: String(row.path),
    operation: String(row.operation),
    mode: row.mode,
    blockId: row.block_id,
    range: parsedJson(row.range_json, undefined),
    beforeContent: typeof row.before_content === 'string' ? row.before_content : '',
    afterContent: typeof row.after_content === 'string' ? row.after_content : '',
    beforeSha256: row.before_sha256,
    afterSha256: row.after_sha256,
    args: parsedJson(row.args_json, undefined),
  }) as HistoryMutationFile;
}

/** The newest applied mutation, of those touching the path when one is given; null for none. */
export function latestMutationRows(statements: Statements, path?: string | null): HistoryMutation | null {
  const wanted = trimmedOrNull(path);
  const order = 'ORDER BY julianday(m.created_at) DESC, m.created_at DESC, m.id DESC LIMIT 1';
  const row = wanted
    ? statements.first(
        `SELECT m.* FROM workspace_mutations m WHERE m.status = 'applied'
          AND EXISTS (SELECT 1 FROM workspace_mutation_files f WHERE f.mutation_id = m.id AND f.path = ?) ${order}`,
        [ledgerPath(wanted)],
      )
    : statements.first(`SELECT m.* FROM workspace_mutations m WHERE m.status = 'applied' ${order}`);
  if (!row) return null;
  const files = statements.all(
    `SELECT f.*, b.content AS before_content, a.content AS after_content FROM workspace_mutation_files f
      LEFT JOIN file_snapshots b ON b.id = f.before_snapshot_id
      LEFT JOIN file_snapshots a ON a.id = f.after_snapshot_id
      WHERE f.mutation_id = ? ORDER BY f.path`,
    [String(row.id)],
  );
  const summary = parsedJson(row.summary_json, {});
  return withoutMissing({
    id: String(row.id),
    threadId: row.thread_id,
    turnId: row.turn_id,
    rawEventStorageId: row.raw_event_storage_id,
    toolCallId: row.tool_call_id,
    toolName: String(row.tool_name),
    status: String(row.status),
    createdAt: String(row.created_at),
    summary: isRecord(summary) ? summary : {},
    files: files.map(mutationFile),
  }) as HistoryMutation;
}

/** Marks the mutation rolled back; answers whether it was found. */
export function markRolledBackRows(statements: Statements, mutationId: string, rollbackMutationId?: unknown, rolledBackAt?: unknown): boolean {
  const changed = statements.run(
    "UPDATE workspace_mutations SET status = 'rolled_back', rolled_back_at = ?, rollback_mutation_id = ? WHERE id = ?",
    [trimmedOrNull(rolledBackAt) ?? nowIso(), trimmedOrNull(rollbackMutationId), mutationId],
  );
  pruneSnapshots(statements);
  return changed > 0;
}

