// Undoing the window's change record: one path's newest change (from the
// record, else rolled back through the core's mutation ledger), every changed
// path at once, or forgetting the record without touching files.
import { metaFromRecords, restoresByItself, rollbackId, type MutationFile } from '../changes/changeRecord';
import { canRecordMutations, getLatestWorkspaceMutation, listWorkspaceMutations, markWorkspaceMutationRolledBack, recordWorkspaceMutation } from '../changes/ledger';
import { normalizeEntryPath } from '../changes/pathNames';
import { LEDGER_RECORD_PREFIX, newestFirst } from '../changes/restoredChanges';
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
import { isAtOrUnder } from '../sync/tree';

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
    const kept = files[0].operation === 'add' && !isHuman(mutation) ? await removeCreatedFolders(foldersMadeBy(mutation, currentRecordOf(path)), path) : [];
    await recordRollback(mutation, files, path, kept);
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

  /** The record of the path's newest change not undone. */
  const currentRecordOf = (path: string) => ctx.getState().changeHistory.find((record) => record.path === path && !record.undone);

  /**
   * After a file the agent created is removed again (at `undonePath`): the folders its change made
   * go too, deepest first, each only while it is empty, so a folder the user had before, or has
   * filled since, stays. A kept folder that holds another of the agent's new files is handed to that
   * file's record, so it goes when that file is undone. Gives the folders kept.
   */
  async function removeCreatedFolders(folders: readonly string[], undonePath: string | null): Promise<string[]> {
    const depth = (folder: string) => folder.split('/').length;
    const ordered = Array.from(new Set(folders))
      .filter((folder) => folder !== '/' && !isProtectedPath(folder))
      .sort((a, b) => depth(b) - depth(a) || (a < b ? -1 : a > b ? 1 : 0));
    const kept: string[] = [];
    for (const folder of ordered) {
      const gone = await removeEmptyWorkspaceFolder(ctx.getState(), folder).catch((error) => {
        console.warn('[workspace] Failed to remove an empty folder:', folder, error);
        return false;
      });
      if (!gone) kept.push(folder);
    }
    if (kept.length > 0) ctx.setState((s) => handFoldersOver(s.changeHistory, kept, undonePath));
    return kept;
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
      const found = pseudo ? null : await ledgerChangeOf(path, undone.afterContent ?? '');
      const kept = isAdd && undone.source !== 'human' ? await removeCreatedFolders(foldersMadeBy(found?.mutation ?? null, undone), path) : [];
      if (found) await recordRollback(found.mutation, found.files, found.path, kept);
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
      // The folders the agent's new files made go once every file is reverted, so one still holding a file reverted later goes too.
      const madeFolders: string[] = [];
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
            const retired = onDisk !== null ? await retireChainInLedger(path, onDisk) : [];
            if (meta?.lastModifiedBy !== 'human') {
              const records = now.changeHistory.filter((record) => record.path === path && record.source !== 'human');
              madeFolders.push(...records.flatMap((record) => foldersMadeBy(null, record)), ...retired.flatMap((mutation) => foldersMadeBy(mutation, null)));
            }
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
      await removeCreatedFolders(madeFolders, null);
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

/**
 * The record with each kept folder given to the agent's new files in it (the undone path's own
 * records aside); the same record when no file takes one.
 */
function handFoldersOver(history: ChangeRecord[], kept: readonly string[], undonePath: string | null): Partial<WorkspaceState> {
  let changed = false;
  const changeHistory = history.map((record) => {
    if (record.path === undonePath || record.operation !== 'add' || record.source === 'human' || record.undone) return record;
    const folders = kept.filter((folder) => isAtOrUnder(record.path, folder) && record.path !== folder && !(record.createdFolders ?? []).includes(folder));
    if (folders.length === 0) return record;
    changed = true;
    return { ...record, createdFolders: [...(record.createdFolders ?? []), ...folders] };
  });
  return changed ? { changeHistory } : {};
}

/**
 * The folders an agent's change of a new file made: those its record holds and those the ledger's
 * mutation holds for each file of the same call (the call's first new file made the folders the
 * others went into).
 */
function foldersMadeBy(mutation: LedgerMutation | null, record: ChangeRecord | null | undefined): string[] {
  const fromLedger = mutation && !isHuman(mutation) ? mutation.files.flatMap((file) => file.createdFolders ?? []) : [];
  const fromRecord = record && record.operation === 'add' && record.source !== 'human' ? (record.createdFolders ?? []) : [];
  return [...fromRecord, ...fromLedger];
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
