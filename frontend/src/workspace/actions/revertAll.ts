// Reverting every changed path of the window's record at once, each to its
// baseline; a file edited after its newest recorded change keeps that edit.
import { ChangedSinceError } from '../changes/changedSince';
import { deleteWorkspaceFile, restoreWorkspaceFile } from '../fileOps';
import type { WorkspaceState } from '../types';
import type { WorkspaceActionContext } from './context';
import { foldersMadeBy, type RemoveCreatedFolders } from './createdFolders';
import type { LedgerSteps } from './ledgerSteps';
import { textOnDisk } from './pathUndo';
import { atNextFrame, hasOpenWorkspace, isProtectedPath, showRestored, withoutKey } from './support';
import type { TreeRefresh } from './tabActions';

const MAX_REVERT_STEPS = 32;

interface RevertedPath {
  path: string;
  added: boolean;
  original: string | undefined;
}

export function createRevertAll(
  ctx: WorkspaceActionContext,
  tree: TreeRefresh,
  ledger: LedgerSteps,
  removeCreatedFolders: RemoveCreatedFolders,
  undoLatestChangeForPath: (rawPath: string) => Promise<void>,
) {
  const reloadLater = (what: string) =>
    atNextFrame(() => tree.refreshTree().catch((error) => console.warn(`[workspace] Failed to refresh tree after ${what}:`, error)));

  return async function revertLastMessage(): Promise<void> {
    const state = ctx.getState();
    if (!hasOpenWorkspace(state)) return;
    const paths = Object.entries(state.changeMetaByPath)
      .filter(([path, meta]) => meta?.status && (meta.status as string) !== 'unmodified' && !isProtectedPath(path))
      .map(([path]) => path);
    if (paths.length === 0) {
      const newest = state.changeHistory[0];
      if (newest) await undoLatestChangeForPath(newest.path);
      return;
    }
    const reverted: RevertedPath[] = [];
    const refused: string[] = [];
    // The folders the agent's new files made go once every file is reverted, so one still holding a file reverted later goes too.
    const madeFolders: string[] = [];
    for (const path of paths) {
      const now = ctx.getState();
      const meta = now.changeMetaByPath[path];
      const original = now.originalContentByPath[path];
      const added = meta?.status === 'added' || (meta?.status as string) === 'add';
      const onDisk = await textOnDisk(ctx, path);
      // A file edited after its newest recorded change keeps that edit: it is not reverted.
      const newest = now.changeHistory.find((record) => record.path === path && !record.undone);
      const expected = newest ? (newest.operation === 'delete' ? null : newest.afterContent) : undefined;
      if (newest && (expected !== null || newest.operation === 'delete') && onDisk !== expected) {
        refused.push(path);
        continue;
      }
      try {
        if (added) {
          await deleteWorkspaceFile(now, path);
          const retired = onDisk !== null ? await ledger.retireChainInLedger(path, onDisk) : [];
          if (meta?.lastModifiedBy !== 'human') {
            const records = now.changeHistory.filter((record) => record.path === path && record.source !== 'human');
            madeFolders.push(...records.flatMap((record) => foldersMadeBy(null, record)), ...retired.flatMap((mutation) => foldersMadeBy(mutation, null)));
          }
        } else if (original !== undefined) {
          await restoreWorkspaceFile(now, path, original);
          await ledger.retireChainInLedger(path, onDisk ?? '');
        } else {
          await undoStepByStep(path);
        }
        reverted.push({ path, added, original });
      } catch (error) {
        if (error instanceof ChangedSinceError) refused.push(path);
        else console.warn('[workspace] Failed to revert path:', path, error);
      }
    }
    await removeCreatedFolders(madeFolders, null);
    if (refused.length > 0) console.warn('[workspace] Not reverted, edited after the change:', refused);
    if (reverted.length === 0) {
      if (refused.length > 0) throw new ChangedSinceError(refused, 'reverted');
      return;
    }
    if (reverted.length === 0) return;
    ctx.setState((s) => withoutReverted(s, reverted));
    reloadLater('revert');
    if (refused.length > 0) throw new ChangedSinceError(refused, 'reverted');
  };

  /** A path with no baseline kept is undone one change at a time, until the record holds none of it. */
  async function undoStepByStep(path: string): Promise<void> {
    for (let step = 0; step < MAX_REVERT_STEPS; step += 1) {
      const s = ctx.getState();
      if (!s.changeMetaByPath[path] && !s.changeHistory.some((record) => record.path === path)) break;
      const before = s.changeHistory.length + Object.keys(s.changeMetaByPath).length;
      await undoLatestChangeForPath(path);
      const after = ctx.getState();
      if (after.changeHistory.length + Object.keys(after.changeMetaByPath).length === before) break;
    }
  }
}

/** The record and the tabs once the reverted paths are back at their baseline. */
function withoutReverted(s: WorkspaceState, reverted: readonly RevertedPath[]): Partial<WorkspaceState> {
  const gone = new Set(reverted.map((entry) => entry.path));
  let changeMetaByPath = s.changeMetaByPath;
  let originalContentByPath = s.originalContentByPath;
  let openTabs = s.openTabs;
  for (const entry of reverted) {
    changeMetaByPath = withoutKey(changeMetaByPath, entry.path);
    originalContentByPath = withoutKey(originalContentByPath, entry.path);
    if (entry.added) openTabs = openTabs.filter((tab) => tab.path !== entry.path);
    else openTabs = showRestored(openTabs, entry.path, entry.original ?? '');
  }
  const activeGone = s.activeTabPath !== null && !openTabs.some((tab) => tab.path === s.activeTabPath);
  return {
    changeHistory: s.changeHistory.filter((record) => !gone.has(record.path)),
    changeMetaByPath,
    originalContentByPath,
    openTabs,
    activeTabPath: activeGone ? (openTabs[0]?.path ?? null) : s.activeTabPath,
  };
}
