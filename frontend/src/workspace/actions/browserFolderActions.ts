// The browser edition's folder actions as the app shell holds them. Their
// wiring (opening a folder in the browser, the copy's tree, its change
// record, the commit and the agent's tools) is fetched on the first open, so
// the desktop never loads it; until then no browser folder can be open.
import type { BrowserWorkspaceTools } from '../browser/browserTools';
import { OPEN_BEFORE_COMMIT, type CommitOptions } from '../browser/commitOptions';
import type { BrowserFolderWiring } from '../browser/folderWiring';
import { withCredential } from '../browser/sessionCredentials';
import type { FileTreeNode } from '../types';
import type { WorkspaceActionContext } from './context';

export function createBrowserFolderActions(ctx: WorkspaceActionContext, leaveOtherModes: () => void = () => undefined) {
  let loaded: BrowserFolderWiring | null = null;
  let loading: Promise<BrowserFolderWiring> | null = null;
  const wiring = (): Promise<BrowserFolderWiring> =>
    (loading ??= import('../browser/folderWiring').then(
      (module) => (loaded = module.createBrowserFolderWiring(ctx)),
      (error: unknown) => {
        loading = null;
        throw error;
      },
    ));

  const refreshBrowserTree = async (): Promise<FileTreeNode[]> => (loaded ? loaded.refreshBrowserTree() : []);

  return {
    /** Opens a folder of the user's machine through the browser; fails with the picker's texts. */
    async openBrowserFolder(): Promise<void> {
      await (await wiring()).openBrowserFolder();
      leaveOtherModes();
    },

    refreshBrowserTree,

    /** Writes the change record's paths from the copy to the user's folder, then starts a fresh record. */
    async commitWorkspace(options: CommitOptions = {}): Promise<void> {
      if (!loaded) throw new Error(OPEN_BEFORE_COMMIT);
      return loaded.commitWorkspace(options);
    },

    /** Settles once the open browser folder's change record is kept in its copy. */
    async browserChangeRecordKept(): Promise<void> {
      await loaded?.changeRecordKept();
    },

    /** Keeps a credential for this page's life (an empty value forgets it). */
    setBrowserSessionCredential(key: string, value: string): void {
      ctx.setState((s) => ({ browserSessionCredentials: withCredential(s.browserSessionCredentials, key, value) }));
    },

    /** The agent's workspace tools over the open browser folder's copy (fetched with the wiring). */
    async browserWorkspaceTools(): Promise<BrowserWorkspaceTools> {
      return (await wiring()).tools;
    },

    /** The same tools once fetched; null before, when no browser folder can be open. */
    loadedBrowserWorkspaceTools(): BrowserWorkspaceTools | null {
      return loaded?.tools ?? null;
    },

    /** What the browser commands' GitHub import and push change in the store. */
    browserGitHubAccess: { getState: ctx.getState, setState: ctx.setState, rebuildTree: refreshBrowserTree },
  };
}

export type BrowserFolderActions = ReturnType<typeof createBrowserFolderActions>;
