// The browser edition's folder wiring: opening a folder in the browser,
// rebuilding its tree, keeping its change record with the copy, committing
// the copy to disk and the agent's tools over it. Fetched only outside the
// desktop, on the first open. The open folder's session lives in this
// closure, never in storage.
import type { WorkspaceActionContext } from '../actions/context';
import { changedOnDiskPaths, commitNotConfirmed } from '../changedOnDisk';
import type { FileTreeNode } from '../types';
import { createBrowserWorkspaceTools, type BrowserWorkspaceTools } from './browserTools';
import { keepChangeRecord, type ChangeRecordKeeper } from './changeRecordKeeper';
import { commitChangesToDisk } from './commit';
import { OPEN_BEFORE_COMMIT, type CommitOptions } from './commitOptions';
import { openCopyChannel, type CopyChannel } from './copyChannel';
import { buildCopyTree } from './copyTree';
import { startFolderPoll } from './folderPoll';
import { createKeptRecordReader } from './keptRecordReader';
import { openBrowserFolder } from './openBrowserFolder';
import type { BrowserFolderSession } from './session';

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

  const { reloadKeptRecord, hearCopyNews } = createKeptRecordReader(ctx, openSession, refreshBrowserTree);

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
      stopPoll = startFolderPoll(ctx, opened, isOpen, () => opening);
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
