// The workspace's mutation ledger: the window appends its own changes, reads
// the latest mutation of a path and marks mutations rolled back. In the
// desktop the core keeps it; outside, the browser folder's history database
// in its working copy does. Outside the desktop and without a browser folder
// each call answers null.
import { invokeCore, isDesktopShell, type CommandAnswer } from '../../core/bridge';
import type { HistoryDatabase } from '../../history/historyDatabase';
import type { HistoryMutation } from '../../history/types';
import { getWorkspaceSnapshot } from '../store';
import type { ChangeRecord } from '../types';
import { mutationOfRecord, type MutationFile, type WorkspaceMutation } from './changeRecord';
import { folderList } from './pathNames';

export const MUTATION_ID_REQUIRED = 'mutation.id is required';
export const MUTATION_ID_MISSING = 'mutationId is required';

export function canRecordMutations(folderHandle: unknown, root: string | null | undefined): boolean {
  if (folderHandle) return true;
  return isDesktopShell() && String(root ?? '').trim() !== '';
}

function folderOf(root: string | null | undefined): string {
  return String(root ?? '').trim();
}

/** The history database and the open browser folder's working copy; null without a copy. */
async function browserLedger(): Promise<{ history: HistoryDatabase; copy: unknown } | null> {
  const copy = getWorkspaceSnapshot().opfsRootHandle;
  if (!copy) return null;
  const { pageHistory } = await import('../../history/pageHistory');
  return { history: pageHistory, copy };
}

export async function recordWorkspaceMutation(mutation: WorkspaceMutation, root: string | null | undefined): Promise<unknown> {
  if (!isDesktopShell()) {
    const ledger = await browserLedger();
    if (!ledger) return null;
    await ledger.history.recordMutation(ledger.copy, mutation);
    return { id: mutation.id };
  }
  if (!mutation?.id) throw new Error(MUTATION_ID_REQUIRED);
  return invokeCore('vantor_record_workspace_mutation', { folder: folderOf(root), args: { mutation } });
}

export async function recordChangeAsMutation(
  record: ChangeRecord | null,
  root: string | null | undefined,
  threadId: string,
  toolName = 'workspace_ui',
): Promise<unknown> {
  if (!record?.id) return null;
  return recordWorkspaceMutation(mutationOfRecord(record, threadId, toolName), root);
}

/** A mutation read back from the ledger: what an undo needs of it. */
export interface LedgerMutation {
  id: string;
  threadId: string;
  turnId: string;
  toolName: string;
  createdAt: string;
  files: MutationFile[];
}

function text(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

/** A mutation as the core's ledger answers it. */
type CoreLedgerMutation = NonNullable<CommandAnswer<'vantor_get_latest_workspace_mutation'>>;

/**
 * A ledger file's operation in the window's words: the core records a file the agent made as
 * "create", the window its own as "add"; both are read as "add", so that undoing either removes it.
 */
export function ledgerOperation(raw: unknown): MutationFile['operation'] {
  const operation = text(raw).trim().toLowerCase();
  if (operation === 'add' || operation === 'added' || operation === 'create' || operation === 'created') return 'add';
  if (operation === 'delete' || operation === 'deleted') return 'delete';
  if (operation === 'undo') return 'undo';
  return 'modify';
}

/** The ledger's answer (the core's, or the browser folder's history database's) as a mutation; null for nothing or a record without an id. */
export function readLedgerMutation(answer: CoreLedgerMutation | HistoryMutation | null | undefined): LedgerMutation | null {
  if (!answer || typeof answer !== 'object') return null;
  const id = text(answer.id);
  if (!id) return null;
  const files: readonly (CoreLedgerMutation['files'][number] | HistoryMutation['files'][number])[] = Array.isArray(answer.files) ? answer.files : [];
  return {
    id,
    threadId: text(answer.threadId),
    turnId: text(answer.turnId),
    toolName: text(answer.toolName),
    createdAt: text(answer.createdAt),
    files: files
      .filter((file) => Boolean(file) && typeof file === 'object')
      .map((file) => ({
        path: text(file.path),
        operation: ledgerOperation(file.operation),
        beforeContent: text(file.beforeContent),
        afterContent: text(file.afterContent),
        createdFolders: folderList('createdFolders' in file ? file.createdFolders : undefined),
      })),
  };
}

export async function getLatestWorkspaceMutation(path: string, root: string | null | undefined): Promise<LedgerMutation | null> {
  if (!isDesktopShell()) {
    const ledger = await browserLedger();
    return ledger ? readLedgerMutation(await ledger.history.latestMutation(ledger.copy, { path: path || null })) : null;
  }
  const answer = await invokeCore('vantor_get_latest_workspace_mutation', { folder: folderOf(root), path: path ? path : null });
  return readLedgerMutation(answer);
}

/** The applied mutations made since the time (every one without it), newest first; empty outside the desktop. */
export async function listWorkspaceMutations(root: string | null | undefined, since: string): Promise<LedgerMutation[]> {
  if (!isDesktopShell()) return [];
  const answer = await invokeCore('vantor_list_workspace_mutations', { folder: folderOf(root), since: since || null });
  return (Array.isArray(answer) ? answer : []).map(readLedgerMutation).filter((mutation): mutation is LedgerMutation => mutation !== null);
}

export async function markWorkspaceMutationRolledBack(
  mutationId: string,
  rollbackMutationId: string,
  rolledBackAt: string,
  root: string | null | undefined,
): Promise<unknown> {
  if (!isDesktopShell()) {
    const ledger = await browserLedger();
    if (!ledger) return null;
    return ledger.history.markRolledBack(ledger.copy, { mutationId, rollbackMutationId: rollbackMutationId || null, rolledBackAt: rolledBackAt || null });
  }
  if (!mutationId) throw new Error(MUTATION_ID_MISSING);
  return invokeCore('vantor_mark_workspace_mutation_rolled_back', {
    folder: folderOf(root),
    args: { mutationId, rollbackMutationId: rollbackMutationId || null, rolledBackAt: rolledBackAt || null },
  });
}
