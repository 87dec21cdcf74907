// The mutation ledger's side of an undo: finding the mutation a change came
// from (also across the user's moves of the file) and recording that it was
// rolled back.
import { rollbackId, type MutationFile } from '../changes/changeRecord';
import { canRecordMutations, getLatestWorkspaceMutation, listWorkspaceMutations, markWorkspaceMutationRolledBack, recordWorkspaceMutation } from '../changes/ledger';
import type { LedgerMutation } from '../changes/ledger';
import { MOVE_TOOL } from '../changes/movedChanges';
import { normalizeEntryPath } from '../changes/pathNames';
import { newestFirst } from '../changes/restoredChanges';
import { noteUndoneEdit } from '../changes/undoneEdits';
import type { WorkspaceActionContext } from './context';
import { nowIso, rootOf } from './support';

export interface LedgerChange {
  mutation: LedgerMutation;
  files: MutationFile[];
}

export type LedgerSteps = ReturnType<typeof createLedgerSteps>;

export function createLedgerSteps(ctx: WorkspaceActionContext) {
  /**
   * Records in the ledger that the mutation's files of the path were undone, and marks it rolled back when they were all of it.
   * `path` is the file's path in the mutation (where the agent's edit card shows it), also when the user moved it since.
   * `keptFolders` are the folders the change made that still hold something: they go with the last file in them.
   */
  async function recordRollback(mutation: LedgerMutation, files: MutationFile[], path: string, keptFolders: readonly string[] = []): Promise<void> {
    const root = rootOf(ctx.getState());
    const id = rollbackId();
    const undoFiles: MutationFile[] = files.map((file) => ({
      path: file.path,
      operation: 'undo',
      beforeContent: file.afterContent,
      afterContent: file.beforeContent,
      ...(keptFolders.length > 0 ? { createdFolders: [...keptFolders] } : {}),
    }));
    await recordWorkspaceMutation(
      { id, threadId: mutation.threadId, turnId: mutation.turnId, toolName: 'workspace_undo', createdAt: nowIso(), summary: { rolledBackMutationId: mutation.id }, files: undoFiles },
      root,
    ).catch((error) => console.warn('[workspace-brain] Failed to record workspace mutation:', error));
    if (mutation.files.length <= files.length) {
      await markWorkspaceMutationRolledBack(mutation.id, id, nowIso(), root).catch((error) =>
        console.warn('[workspace-brain] Failed to mark workspace mutation rolled back:', error),
      );
    }
    noteUndoneEdit(mutation.turnId, path);
  }

  /** The ledger's latest mutation of the path and its files of the path; null when there is none. */
  async function latestOfPath(path: string): Promise<LedgerChange | null> {
    const state = ctx.getState();
    if (!canRecordMutations(state.localRootHandle, rootOf(state))) return null;
    const mutation = await getLatestWorkspaceMutation(path, rootOf(state)).catch(() => null);
    const files = (mutation?.files ?? []).filter((file) => normalizeEntryPath(file.path) === path);
    // An undo is not a change to undo (the core's ledger never answers one; another ledger might),
    // nor is a move: the change it carried along is undone from the record.
    return mutation && files.length > 0 && mutation.toolName !== 'workspace_undo' && mutation.toolName !== MOVE_TOOL ? { mutation, files } : null;
  }

  /**
   * For a file the user moved or renamed since: the newest applied change of it made before the
   * moves, followed back through them to the path it had then; null when there is none.
   */
  async function latestBeforeMoves(path: string): Promise<{ mutation: LedgerMutation; files: MutationFile[]; path: string } | null> {
    const state = ctx.getState();
    if (!canRecordMutations(state.localRootHandle, rootOf(state))) return null;
    const mutations = await listWorkspaceMutations(rootOf(state), '').catch(() => []);
    let at = path;
    for (const mutation of newestFirst(mutations)) {
      if (mutation.toolName === 'workspace_undo') continue;
      if (mutation.toolName === MOVE_TOOL) {
        const from = mutation.files.filter((file) => file.operation === 'delete');
        const to = mutation.files.filter((file) => file.operation === 'add');
        const index = to.findIndex((file) => normalizeEntryPath(file.path) === at);
        if (index >= 0 && from[index]) at = normalizeEntryPath(from[index].path);
        continue;
      }
      const files = mutation.files.filter((file) => normalizeEntryPath(file.path) === at);
      if (files.length > 0) return at === path ? null : { mutation, files, path: at };
    }
    return null;
  }

  /**
   * A change undone from the window's record is undone in the ledger too: the latest mutation of
   * the path that ended in the undone text (before the user's moves of the file, when there were
   * any) is marked rolled back, so that a reload or a restart brings back the changes before it,
   * and the chat's edit card says it was undone. This finds that mutation; null when there is none.
   */
  async function ledgerChangeOf(path: string, after: string): Promise<{ mutation: LedgerMutation; files: MutationFile[]; path: string } | null> {
    const ofPath = await latestOfPath(path);
    const latest = ofPath ? { ...ofPath, path } : await latestBeforeMoves(path);
    return latest && latest.files[0].afterContent === after ? latest : null;
  }

  /** Every applied mutation of the path, newest first, that led to the text reverted from; gives them. */
  async function retireChainInLedger(path: string, revertedFrom: string): Promise<LedgerMutation[]> {
    let after: string | null = revertedFrom;
    const retired: LedgerMutation[] = [];
    while (after !== null) {
      const latest = await latestOfPath(path);
      if (!latest || retired.some((mutation) => mutation.id === latest.mutation.id) || latest.files[0].afterContent !== after) break;
      retired.push(latest.mutation);
      await recordRollback(latest.mutation, latest.files, path);
      after = latest.files[0].beforeContent;
    }
    return retired;
  }

  return { recordRollback, latestOfPath, ledgerChangeOf, retireChainInLedger };
}
