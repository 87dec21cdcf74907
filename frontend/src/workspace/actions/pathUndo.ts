// Undoing one path's newest change: from the window's record, else rolled
// back through the core's mutation ledger.
import { metaFromRecords, restoresByItself } from '../changes/changeRecord';
import { ChangedSinceError } from '../changes/changedSince';
import { canRecordMutations } from '../changes/ledger';
import { normalizeEntryPath } from '../changes/pathNames';
import { LEDGER_RECORD_PREFIX } from '../changes/restoredChanges';
import { deleteWorkspaceFile, readWorkspaceFile, restoreWorkspaceFile } from '../fileOps';
import type { ChangeRecord, WorkspaceState } from '../types';
import type { WorkspaceActionContext } from './context';
import { foldersMadeBy, isHuman, type RemoveCreatedFolders } from './createdFolders';
import type { LedgerSteps } from './ledgerSteps';
import { atNextFrame, closeTab, hasOpenWorkspace, isProtectedPath, nowIso, rootOf, showRestored, withoutKey } from './support';
import type { TreeRefresh } from './tabActions';

declare global {
  interface Window {
    __vantorUndoPaths?: Map<string, number> | Record<string, number>;
  }
}

/** Notes that an undo writes `path` now, so its disk echo is not taken for a new change. */
function noteUndoWrite(path: string, now: number): void {
  if (typeof window === 'undefined') return;
  const map = window.__vantorUndoPaths;
  if (map instanceof Map) map.set(path, now);
  else if (map) map[path] = now;
  else window.__vantorUndoPaths = new Map([[path, now]]);
}

/** The path's meta and original after its records changed: from what remains, else dropped. */
function settlePath(state: WorkspaceState, path: string, remaining: ChangeRecord[], fallbackOriginal: string) {
  const ofPath = remaining.filter((record) => record.path === path);
  const meta = metaFromRecords(ofPath);
  if (!meta) {
    return {
      changeMetaByPath: withoutKey(state.changeMetaByPath, path),
      originalContentByPath: withoutKey(state.originalContentByPath, path),
    };
  }
  const oldest = ofPath[ofPath.length - 1];
  const original = oldest.beforeContent ?? state.originalContentByPath[path] ?? fallbackOriginal;
  return {
    changeMetaByPath: { ...state.changeMetaByPath, [path]: meta },
    originalContentByPath: { ...state.originalContentByPath, [path]: original },
  };
}

/** The text the path holds on disk now; null when it is gone or cannot be read. */
export const textOnDisk = (ctx: WorkspaceActionContext, path: string) => readWorkspaceFile(ctx.getState(), path).then((text) => text, () => null);

export function createPathUndo(ctx: WorkspaceActionContext, tree: TreeRefresh, ledger: LedgerSteps, removeCreatedFolders: RemoveCreatedFolders) {
  const reloadLater = (what: string) =>
    atNextFrame(() => tree.refreshTree().catch((error) => console.warn(`[workspace] Failed to refresh tree after ${what}:`, error)));

  /** The record of the path's newest change not undone. */
  const currentRecordOf = (path: string) => ctx.getState().changeHistory.find((record) => record.path === path && !record.undone);

  /** Rolls the path back to the ledger's latest mutation of it; false when there is none to use. */
  async function rollBackThroughLedger(path: string): Promise<boolean> {
    const latest = await ledger.latestOfPath(path);
    if (!latest) return false;
    const { mutation, files } = latest;
    // A file the mutation created is checked too: deleting it must not take edits made since.
    for (const file of files) {
      const current = await readWorkspaceFile(ctx.getState(), path).catch(() => '');
      if (current !== file.afterContent) {
        console.warn('[workspace-brain] Refusing rollback because file changed after mutation:', path);
        throw new ChangedSinceError(path);
      }
    }
    for (const file of files) {
      if (file.operation === 'add') await deleteWorkspaceFile(ctx.getState(), path);
      else await restoreWorkspaceFile(ctx.getState(), path, file.beforeContent ?? '');
    }
    const kept = files[0].operation === 'add' && !isHuman(mutation) ? await removeCreatedFolders(foldersMadeBy(mutation, currentRecordOf(path)), path) : [];
    await ledger.recordRollback(mutation, files, path, kept);
    const first = files[0];
    const restored = first.beforeContent ?? '';
    ctx.setState((s) => {
      // Only the change rolled back leaves the record: the ones before it stay to be reviewed.
      const ofMutation = (record: ChangeRecord) => record.id === `${LEDGER_RECORD_PREFIX}${mutation.id}` || `change:${record.id}` === mutation.id;
      const newest = s.changeHistory.find((record) => record.path === path && !record.undone);
      const undone = s.changeHistory.find((record) => record.path === path && ofMutation(record)) ?? newest;
      const remaining = first.operation === 'add' ? s.changeHistory.filter((record) => record.path !== path) : s.changeHistory.filter((record) => record !== undone);
      const tabs = first.operation === 'add' ? closeTab(s.openTabs, s.activeTabPath, path) : { openTabs: showRestored(s.openTabs, path, restored), activeTabPath: s.activeTabPath };
      return { changeHistory: remaining, ...settlePath(s, path, remaining, restored), ...tabs };
    });
    await tree.refreshTree().catch((error) => console.warn('[workspace] Failed to refresh tree after undo:', error));
    return true;
  }

  return async function undoLatestChangeForPath(rawPath: string): Promise<void> {
    const path = normalizeEntryPath(rawPath);
    const state = ctx.getState();
    if (!hasOpenWorkspace(state) || isProtectedPath(path)) return;
    let record: ChangeRecord | undefined = state.changeHistory.find((entry) => entry.path === path && !entry.undone);
    const meta = state.changeMetaByPath[path];
    if (!record && !meta) return;

    // A record brought back from the ledger is undone through it: the file is checked against the
    // mutation first, and the mutation is marked rolled back so that a reload does not bring it back.
    const fromLedger = Boolean(record?.id.startsWith(LEDGER_RECORD_PREFIX));
    if ((!restoresByItself(record) || fromLedger) && canRecordMutations(state.localRootHandle, rootOf(state))) {
      if (await rollBackThroughLedger(path)) return;
    }

    const current = ctx.getState();
    let pseudo = false;
    if (!record) {
      const kept = current.originalContentByPath[path];
      if (meta?.status !== 'added' && kept === undefined) return;
      pseudo = true;
      record = {
        id: 'pseudo',
        path,
        operation: meta?.status === 'added' ? 'add' : 'modify',
        source: meta?.lastModifiedBy ?? 'human',
        beforeContent: kept ?? '',
        afterContent: null,
        diffStats: meta?.diffStats ?? { added: 0, removed: 0 },
        createdAt: nowIso(),
      };
    }
    if (!restoresByItself(record)) return;
    const undone = record;
    // The file must still hold what the change left; an edit made since (in another editor, say)
    // would be lost by the undo, so the undo is refused and says why.
    const expected = undone.operation === 'delete' ? null : undone.afterContent;
    if (!pseudo && (expected !== null || undone.operation === 'delete') && (await textOnDisk(ctx, path)) !== expected) throw new ChangedSinceError(path);
    const isAdd = undone.operation === 'add';
    const before = undone.beforeContent ?? '';
    noteUndoWrite(path, Date.now());

    ctx.setState((s) => {
      const remaining = pseudo ? s.changeHistory.filter((entry) => entry.path !== path) : s.changeHistory.filter((entry) => entry !== undone);
      const kept = s.originalContentByPath[path];
      let tabs: { openTabs: typeof s.openTabs; activeTabPath: string | null };
      if (isAdd) {
        const openTabs = s.openTabs.filter((tab) => tab.path !== path);
        tabs = { openTabs, activeTabPath: s.activeTabPath === path ? (openTabs[0]?.path ?? null) : s.activeTabPath };
      } else {
        tabs = { openTabs: showRestored(s.openTabs, path, before), activeTabPath: s.activeTabPath };
      }
      return { changeHistory: remaining, ...settlePath(s, path, remaining, kept ?? ''), ...tabs };
    });

    try {
      if (isAdd) await deleteWorkspaceFile(ctx.getState(), path);
      else await restoreWorkspaceFile(ctx.getState(), path, before);
      const found = pseudo ? null : await ledger.ledgerChangeOf(path, undone.afterContent ?? '');
      const kept = isAdd && undone.source !== 'human' ? await removeCreatedFolders(foldersMadeBy(found?.mutation ?? null, undone), path) : [];
      if (found) await ledger.recordRollback(found.mutation, found.files, found.path, kept);
    } catch (error) {
      console.warn('[workspace] Failed to apply undo to disk:', error);
    }
    reloadLater('undo');
  };
}
