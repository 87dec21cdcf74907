// Opening, creating and reloading desktop folders.
import { invokeCore, isDesktopShell } from '../../core/bridge';
import { beginFolderOpen, openDesktopFolder, type OpenedFolder } from '../openSequence';
import { treeStateOf } from '../treeAnswer';
import type { FileTreeNode } from '../types';
import type { BrowserFolderActions } from './browserFolderActions';
import type { WorkspaceActionContext } from './context';
import type { TunnelActions } from './tunnelActions';

export const WORKSPACE_NOT_CREATED = 'Desktop workspace was not created.';

export function createOpenActions(ctx: WorkspaceActionContext, browser: BrowserFolderActions, tunnel?: TunnelActions) {
  const markOpening = () => beginFolderOpen(ctx, 'native');

  async function openDesktopWorkspacePath(path: string): Promise<OpenedFolder> {
    const before = markOpening();
    try {
      return await openDesktopFolder(ctx, path);
    } catch (error) {
      // A folder that did not open leaves the dock as it was, not "Indexing".
      ctx.setState(before);
      throw error;
    } finally {
      ctx.setState({ isCloning: false });
    }
  }

  return {
    /**
     * Shows the core's folder dialog and opens the chosen folder; a cancel
     * leaves everything as it was. Outside the desktop the browser asks for a
     * folder, which is opened as a browser folder.
     */
    async openWorkspace(): Promise<void> {
      if (!isDesktopShell()) {
        // The open has set the state back and logged what went wrong.
        await browser.openBrowserFolder().catch(() => undefined);
        return;
      }
      // While the chooser is open nothing is being indexed: the dock keeps what it showed.
      ctx.setState({ isCloning: true });
      try {
        let picked: unknown = null;
        try {
          picked = await invokeCore('vantor_pick_folder_path');
        } catch (error) {
          console.warn('[workspace] Failed to open workspace:', error);
          return;
        }
        const path = typeof picked === 'string' ? picked.trim() : '';
        if (!path) return;
        beginFolderOpen(ctx, null);
        try {
          await openDesktopFolder(ctx, path);
        } catch (error) {
          ctx.setState({ syncStatus: 'idle' });
          console.warn('[workspace] Failed to open workspace:', error);
        }
      } finally {
        ctx.setState({ isCloning: false });
      }
    },

    openDesktopWorkspacePath: async (path: string): Promise<void> => {
      await openDesktopWorkspacePath(path);
    },

    attachDesktopWorkspacePath: openDesktopWorkspacePath,

    async createDesktopWorkspace(name: string): Promise<string> {
      const answer = await invokeCore('vantor_create_workspace', { name });
      const root = typeof answer?.rootPath === 'string' ? answer.rootPath.trim() : '';
      if (!root) throw new Error(WORKSPACE_NOT_CREATED);
      await openDesktopWorkspacePath(root);
      return root;
    },

    async refreshTree(): Promise<FileTreeNode[]> {
      const state = ctx.getState();
      if (!isDesktopShell() && state.opfsRootHandle) return browser.refreshBrowserTree();
      if (!isDesktopShell() && tunnel?.localTunnelActive()) return tunnel.refreshTunnelTree();
      if (!isDesktopShell() || !state.desktopWorkspace?.active) return [];
      const { tree, largestFiles, rootFileCount } = treeStateOf(await invokeCore('vantor_build_file_tree'));
      ctx.setState({ fileTree: tree, largestFiles, rootFileCount });
      return tree;
    },
  };
}
