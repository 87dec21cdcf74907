// Undoing the window's change record: one path's newest change (from the
// record, else rolled back through the core's mutation ledger), every changed
// path at once, or forgetting the record without touching files.
import { metaFromRecords, restoresByItself, rollbackId, type MutationFile } from '../changes/changeRecord';
import { canRecordMutations, getLatestWorkspaceMutation, markWorkspaceMutationRolledBack, recordWorkspaceMutation } from '../changes/ledger';
import { normalizeEntryPath } from '../changes/pathNames';
import { LEDGER_RECORD_PREFIX } from '../changes/restoredChanges';
import { markChangesReviewed } from '../changes/sessionChanges';
import { ChangedSinceError } from '../changes/changedSince';
import type { LedgerMutation } from '../changes/ledger';
import { MOVE_TOOL } from '../changes/movedChanges';
import { noteUndoneEdit } from '../changes/undoneEdits';
import { defaultModeFor } from '../fileKinds';
import { deleteWorkspaceFile, readWorkspaceFile, removeEmptyWorkspaceFolder, writeWorkspaceFile } from '../fileOps';
import type { ChangeRecord, FileTreeNode, WorkspaceState } from '../types';
import type { WorkspaceActionContext } from './context';
import { atNextFrame, closeTab, hasOpenWorkspace, isProtectedPath, nowIso, rootOf, showRestored, withoutKey } from './support';
import type { TreeRefresh } from './tabActions';

const MAX_REVERT_STEPS = 32;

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

export function createChangeActions(ctx: WorkspaceActionContext, tree: TreeRefresh) {
  const reloadLater = (what: string) =>
    atNextFrame(() => tree.refreshTree().catch((error) => console.warn(`[workspace] Failed to refresh tree after ${what}:`, error)));

  /** Records in the ledger that the mutation's files of the path were undone, and marks it rolled back when they were all of it. */
  async function recordRollback(mutation: LedgerMutation, files: MutationFile[], path: string): Promise<void> {
    const root = rootOf(ctx.getState());
    const id = rollbackId();
    const undoFiles: MutationFile[] = files.map((file) => ({
      path: file.path,
      operation: 'undo',
      beforeContent: file.afterContent,
      afterContent: file.beforeContent,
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
  async function latestOfPath(path: string): Promise<{ mutation: LedgerMutation; files: MutationFile[] } | null> {
    const state = ctx.getState();
    if (!canRecordMutations(state.localRootHandle, rootOf(state))) return null;
    const mutation = await getLatestWorkspaceMutation(path, rootOf(state)).catch(() => null);
    const files = (mutation?.files ?? []).filter((file) => normalizeEntryPath(file.path) === path);
    // An undo is not a change to undo (the core's ledger never answers one; another ledger might),
    // nor is a move: the change it carried along is undone from the record.
    return mutation && files.length > 0 && mutation.toolName !== 'workspace_undo' && mutation.toolName !== MOVE_TOOL ? { mutation, files } : null;
  }

  /**
   * A change undone from the window's record is undone in the ledger too: the latest mutation of
   * the path that ended in the undone text is marked rolled back, so that a reload or a restart
   * brings back the changes before it, and the chat's edit card says it was undone.
   */
  async function retireInLedger(path: string, after: string): Promise<string | null> {
    const latest = await latestOfPath(path);
    if (!latest || latest.files[0].afterContent !== after) return null;
    await recordRollback(latest.mutation, latest.files, path);
    return latest.files[0].beforeContent;
  }

  /** Every applied mutation of the path, newest first, that led to the text reverted from. */
  async function retireChainInLedger(path: string, revertedFrom: string): Promise<void> {
    let after: string | null = revertedFrom;
    const seen = new Set<string>();
    while (after !== null) {
      const latest = await latestOfPath(path);
      if (!latest || seen.has(latest.mutation.id) || latest.files[0].afterContent !== after) return;
      seen.add(latest.mutation.id);
      await recordRollback(latest.mutation, latest.files, path);
      after = latest.files[0].beforeContent;
    }
  }

  /** Rolls the path back to the ledger's latest mutation of it; false when there is none to use. */
  async function rollBackThroughLedger(path: string): Promise<boolean> {
    const latest = await latestOfPath(path);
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
      else await writeWorkspaceFile(ctx.getState(), path, file.beforeContent ?? '');
    }
    if (files[0].operation === 'add' && !isHuman(mutation)) await removeLeftEmptyFolders(path);
    await recordRollback(mutation, files, path);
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

  /**
   * After a file the agent created is removed again: the folders it left empty go too, nearest
   * first, each only while it is empty, so a folder that holds anything else stays.
   */
  async function removeLeftEmptyFolders(path: string): Promise<void> {
    for (let folder = parentOf(path); folder !== '/' && !isProtectedPath(folder); folder = parentOf(folder)) {
      const gone = await removeEmptyWorkspaceFolder(ctx.getState(), folder).catch((error) => {
        console.warn('[workspace] Failed to remove an empty folder:', folder, error);
        return false;
      });
      if (!gone) return;
    }
  }

  /** The text the path holds on disk now; null when it is gone or cannot be read. */
  const textOnDisk = (path: string) => readWorkspaceFile(ctx.getState(), path).then((text) => text, () => null);

  async function undoLatestChangeForPath(rawPath: string): Promise<void> {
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
    if (!pseudo && (expected !== null || undone.operation === 'delete') && (await textOnDisk(path)) !== expected) throw new ChangedSinceError(path);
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
      else await writeWorkspaceFile(ctx.getState(), path, before);
      if (isAdd && undone.source !== 'human') await removeLeftEmptyFolders(path);
      if (!pseudo) await retireInLedger(path, undone.afterContent ?? '');
    } catch (error) {
      console.warn('[workspace] Failed to apply undo to disk:', error);
    }
    reloadLater('undo');
  }

  return {
    undoLatestChangeForPath,

    async undoLastChange(): Promise<void> {
      const newest = ctx.getState().changeHistory[0];
      if (newest) await undoLatestChangeForPath(newest.path);
    },

    async revertLastMessage(): Promise<void> {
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
      const reverted: { path: string; added: boolean; original: string | undefined }[] = [];
      const refused: string[] = [];
      for (const path of paths) {
        const now = ctx.getState();
        const meta = now.changeMetaByPath[path];
        const original = now.originalContentByPath[path];
        const added = meta?.status === 'added' || (meta?.status as string) === 'add';
        const onDisk = await textOnDisk(path);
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
            if (meta?.lastModifiedBy !== 'human') await removeLeftEmptyFolders(path);
            if (onDisk !== null) await retireChainInLedger(path, onDisk);
          } else if (original !== undefined) {
            await writeWorkspaceFile(now, path, original);
            await retireChainInLedger(path, onDisk ?? '');
          } else {
            for (let step = 0; step < MAX_REVERT_STEPS; step += 1) {
              const s = ctx.getState();
              if (!s.changeMetaByPath[path] && !s.changeHistory.some((record) => record.path === path)) break;
              const before = s.changeHistory.length + Object.keys(s.changeMetaByPath).length;
              await undoLatestChangeForPath(path);
              const after = ctx.getState();
              if (after.changeHistory.length + Object.keys(after.changeMetaByPath).length === before) break;
            }
          }
          reverted.push({ path, added, original });
        } catch (error) {
          if (error instanceof ChangedSinceError) refused.push(path);
          else console.warn('[workspace] Failed to revert path:', path, error);
        }
      }
      if (refused.length > 0) console.warn('[workspace] Not reverted, edited after the change:', refused);
      if (reverted.length === 0) {
        if (refused.length > 0) throw new ChangedSinceError(refused, 'reverted');
        return;
      }
      if (reverted.length === 0) return;
      ctx.setState((s) => {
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
      });
      reloadLater('revert');
      if (refused.length > 0) throw new ChangedSinceError(refused, 'reverted');
    },

    dismissChanges(): void {
      markChangesReviewed(rootOf(ctx.getState()));
      ctx.setState((s) => ({
        changeMetaByPath: {},
        originalContentByPath: {},
        changeHistory: [],
        fileTree: unmarkTree(s.fileTree),
        openTabs: s.openTabs.map((tab) => ({
          ...tab,
          originalContent: tab.content,
          isDirty: false,
          mode: tab.mode === 'diff' ? defaultModeFor(tab.fileType) : tab.mode,
        })),
      }));
    },
  };
}

function parentOf(path: string): string {
  const cut = path.lastIndexOf('/');
  return cut <= 0 ? '/' : path.slice(0, cut);
}

/** The window's own changes are recorded as "workspace_…" tools; every other is the agent's. */
const isHuman = (mutation: LedgerMutation) => mutation.toolName.startsWith('workspace_');

function unmarkTree(nodes: FileTreeNode[]): FileTreeNode[] {
  return nodes.map((node) => ({
    ...node,
    status: 'unmodified',
    lastModifiedBy: null,
    lastModifiedAt: null,
    ...(node.children ? { children: unmarkTree(node.children) } : {}),
  }));
}
