// The browser edition's folder wiring: opening a folder in the browser,
// rebuilding its tree, keeping its change record with the copy, committing
// the copy to disk and the agent's tools over it. Fetched only outside the
// desktop, on the first open. The open folder's session lives in this
// closure, never in storage.
import type { WorkspaceActionContext } from '../actions/context';
import { changedOnDiskPaths, commitNotConfirmed } from '../changedOnDisk';
import { isDesktopWorkspaceActive } from '../store';
import type { FileTreeNode } from '../types';
import { createBrowserWorkspaceTools, type BrowserWorkspaceTools } from './browserTools';
import { keepChangeRecord, sameRecord, type ChangeRecordKeeper } from './changeRecordKeeper';
import { commitChangesToDisk } from './commit';
import { OPEN_BEFORE_COMMIT, type CommitOptions } from './commitOptions';
import { openCopyChannel, type CopyChannel, type CopyNews } from './copyChannel';
import { buildCopyTree } from './copyTree';
import { DISK_POLL_MS, startDiskPoll, type DiskRoundRecord } from './diskPoll';
import { readTextIfAny } from './handles';
import { EMPTY_CHANGE_RECORD, KEPT_CHANGES_PATH, parseKeptChanges, type ChangeRecordFields, type KeptChanges } from './keptChanges';
import { takeLocalSnapshot } from './localSnapshot';
import { openBrowserFolder } from './openBrowserFolder';
import type { BrowserFolderSession } from './session';

const recordOf = (state: ChangeRecordFields): ChangeRecordFields => ({
  changeMetaByPath: state.changeMetaByPath,
  originalContentByPath: state.originalContentByPath,
  changeHistory: state.changeHistory,
  changedOnDiskPaths: state.changedOnDiskPaths,
});

export function createBrowserFolderWiring(ctx: WorkspaceActionContext) {
  let session: BrowserFolderSession | null = null;
  let keeper: ChangeRecordKeeper | null = null;
  let stopPoll: (() => void) | null = null;
  let stopKeeping: (() => void) | null = null;
  let channel: CopyChannel | null = null;
  const tab = `${Date.now().toString(36)}-${Math.random().toString(36).slice(2)}`;
  let opening = false;

  /** The session of the folder the store shows, or null when another mode took over. */
  const openSession = (): BrowserFolderSession | null => {
    const state = ctx.getState();
    return session && state.localRootHandle === session.localRoot && state.opfsRootHandle === session.copyRoot ? session : null;
  };

  async function refreshBrowserTree(): Promise<FileTreeNode[]> {
    const current = openSession();
    if (!current) return [];
    const tree = await buildCopyTree(current.copyRoot, current.exclusions, ctx.getState().changeMetaByPath);
    if (openSession() === current) ctx.setState({ fileTree: tree });
    return tree;
  }

  /**
   * Takes the copy's kept record as this tab's change record: another tab on the copy may have changed or
   * committed it. This tab's own record is in the file first.
   */
  async function reloadKeptRecord(current: BrowserFolderSession, keeping: ChangeRecordKeeper): Promise<void> {
    let kept: KeptChanges | null;
    for (;;) {
      await keeping.settled();
      if (openSession() !== current) return;
      const before = recordOf(ctx.getState());
      kept = parseKeptChanges(await readTextIfAny(current.copyRoot, KEPT_CHANGES_PATH));
      if (openSession() !== current) return;
      // A change made here while the file was read is written first, then read back with the others'.
      if (sameRecord(before, recordOf(ctx.getState()))) break;
    }
    const record: ChangeRecordFields = kept
      ? { changeMetaByPath: kept.changeMetaByPath, originalContentByPath: kept.originalContentByPath, changeHistory: kept.changeHistory, changedOnDiskPaths: kept.changedOnDiskPaths }
      : EMPTY_CHANGE_RECORD;
    current.pulled.clear();
    for (const [path, mark] of Object.entries(kept?.pulled ?? {})) current.pulled.set(path, mark);
    keeping.adopt(record);
    ctx.setState(record);
    await refreshBrowserTree();
  }

  /** What another tab on the open copy told: a commit moved the disk on, so the last look at it is taken again. */
  async function hearCopyNews(current: BrowserFolderSession, keeping: ChangeRecordKeeper, news: CopyNews): Promise<void> {
    try {
      if (news === 'committed') {
        await current.exclusive(async () => {
          current.pulled.clear();
          current.snapshot = await takeLocalSnapshot(current.localRoot, current.exclusions);
        });
      }
      await reloadKeptRecord(current, keeping);
    } catch (error) {
      console.warn('[browser-workspace] failed to read the change record another tab kept:', error);
    }
  }

  const tools: BrowserWorkspaceTools = createBrowserWorkspaceTools({
    getState: ctx.getState,
    exclusions: () => openSession()?.exclusions ?? null,
  });

  return {
    /** Opens a folder of the user's machine through the browser; fails with the picker's texts. */
    async openBrowserFolder(): Promise<void> {
      // The open folder's poll waits while another folder (or the same one again) is copied,
      // and its last change record is in its copy before the copy is read.
      opening = true;
      let opened: BrowserFolderSession;
      try {
        await session?.exclusive(async () => undefined);
        await keeper?.settled();
        opened = await openBrowserFolder(ctx);
      } finally {
        opening = false;
      }
      stopPoll?.();
      stopKeeping?.();
      channel?.close();
      session = opened;
      const isOpen = () => openSession() === opened;
      const keeping = keepChangeRecord(opened, ctx.getState, isOpen, () => shared.tell('record'));
      const shared = openCopyChannel(opened.copyRoot.name, tab, (news) => {
        if (isOpen()) void hearCopyNews(opened, keeping, news);
      });
      channel = shared;
      keeper = keeping;
      stopKeeping = ctx.subscribe(() => keeping.notice());
      const store: DiskRoundRecord = {
        record: ctx.getState,
        markChangedOnDisk(changed, rejoined) {
          if (!isOpen()) return;
          ctx.setState((state) => {
            const marks = { ...state.changedOnDiskPaths };
            for (const path of rejoined) delete marks[path];
            for (const path of changed) marks[path] = true;
            return { changedOnDiskPaths: marks };
          });
        },
      };
      stopPoll = startDiskPoll(
        opened,
        () => {
          if (!isOpen()) return 'closed';
          if (opening) return 'paused';
          const state = ctx.getState();
          return isDesktopWorkspaceActive(state) || state.linkStatus !== 'disconnected' ? 'paused' : 'open';
        },
        DISK_POLL_MS,
        store,
      );
    },

    refreshBrowserTree,

    /**
     * Writes the change record's paths from the copy to the user's folder, then starts a fresh record.
     * Paths changed on disk meanwhile are written over only when the caller names them as confirmed.
     */
    async commitWorkspace(options: CommitOptions = {}): Promise<void> {
      const current = openSession();
      if (!current) throw new Error(OPEN_BEFORE_COMMIT);
      // The copy's record as all its tabs left it: a commit covers every change of the copy.
      if (keeper) await reloadKeptRecord(current, keeper);
      if (openSession() !== current) throw new Error(OPEN_BEFORE_COMMIT);
      const confirmed = new Set(options.replacingChangedOnDisk ?? []);
      const unconfirmed = changedOnDiskPaths(ctx.getState()).filter((path) => !confirmed.has(path));
      if (unconfirmed.length > 0) throw new Error(commitNotConfirmed(unconfirmed));
      ctx.setState({ syncStatus: 'committing' });
      try {
        await commitChangesToDisk(current, ctx.getState().changeMetaByPath);
      } catch (error) {
        ctx.setState({ syncStatus: 'ready' });
        throw error;
      }
      ctx.setState({ changeMetaByPath: {}, originalContentByPath: {}, changeHistory: [], changedOnDiskPaths: {}, syncStatus: 'ready' });
      await keeper?.settled();
      if (openSession() === current) channel?.tell('committed');
      await refreshBrowserTree();
    },

    /** Settles once the open folder's change record is in its copy. */
    async changeRecordKept(): Promise<void> {
      await keeper?.settled();
    },

    /** The agent's workspace tools over the open browser folder's copy. */
    tools,
  };
}

export type BrowserFolderWiring = ReturnType<typeof createBrowserFolderWiring>;
