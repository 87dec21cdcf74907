// The browser edition's folder actions: opening a folder in the browser,
// rebuilding its tree, committing the copy to disk and the page's session
// credentials. The open folder's session lives in this closure, never in storage.
import { commitChangesToDisk, OPEN_BEFORE_COMMIT } from '../browser/commit';
import { buildCopyTree } from '../browser/copyTree';
import { startDiskPoll } from '../browser/diskPoll';
import { openBrowserFolder } from '../browser/openBrowserFolder';
import type { BrowserFolderSession } from '../browser/session';
import { withCredential } from '../browser/sessionCredentials';
import { createBrowserWorkspaceTools, type BrowserWorkspaceTools } from '../browser/browserTools';
import { isDesktopWorkspaceActive } from '../store';
import type { FileTreeNode } from '../types';
import type { WorkspaceActionContext } from './context';

export function createBrowserFolderActions(ctx: WorkspaceActionContext) {
  let session: BrowserFolderSession | null = null;
  let stopPoll: (() => void) | null = null;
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

  const tools: BrowserWorkspaceTools = createBrowserWorkspaceTools({
    getState: ctx.getState,
    exclusions: () => openSession()?.exclusions ?? null,
  });

  return {
    /** Opens a folder of the user's machine through the browser; fails with the picker's texts. */
    async openBrowserFolder(): Promise<void> {
      // The open folder's poll waits while another folder (or the same one again) is copied.
      opening = true;
      let opened: BrowserFolderSession;
      try {
        await session?.exclusive(async () => undefined);
        opened = await openBrowserFolder(ctx);
      } finally {
        opening = false;
      }
      stopPoll?.();
      session = opened;
      stopPoll = startDiskPoll(opened, () => {
        if (openSession() !== opened) return 'closed';
        if (opening) return 'paused';
        const state = ctx.getState();
        return isDesktopWorkspaceActive(state) || state.linkStatus !== 'disconnected' ? 'paused' : 'open';
      });
    },

    refreshBrowserTree,

    /** Writes the change record's paths from the copy to the user's folder, then starts a fresh record. */
    async commitWorkspace(): Promise<void> {
      const current = openSession();
      if (!current) throw new Error(OPEN_BEFORE_COMMIT);
      ctx.setState({ syncStatus: 'committing' });
      try {
        await commitChangesToDisk(current, ctx.getState().changeMetaByPath);
      } catch (error) {
        ctx.setState({ syncStatus: 'ready' });
        throw error;
      }
      ctx.setState({ changeMetaByPath: {}, originalContentByPath: {}, changeHistory: [], syncStatus: 'ready' });
      await refreshBrowserTree();
    },

    /** Keeps a credential for this page's life (an empty value forgets it). */
    setBrowserSessionCredential(key: string, value: string): void {
      ctx.setState((s) => ({ browserSessionCredentials: withCredential(s.browserSessionCredentials, key, value) }));
    },

    /** The agent's workspace tools over the open browser folder's copy. */
    browserWorkspaceTools: tools,

    /** What the browser commands' GitHub import and push change in the store. */
    browserGitHubAccess: { getState: ctx.getState, setState: ctx.setState, rebuildTree: refreshBrowserTree },
  };
}

export type BrowserFolderActions = ReturnType<typeof createBrowserFolderActions>;
