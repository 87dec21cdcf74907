// The browser folder's GitHub import and push and its command line, bound
// to the workspace store and the folder's tools. Their code is fetched on
// first use: the desktop never asks for it.
import type { ImportRequest, ImportResult, PublishOptions, GitHubSaveTarget } from '../browser/githubSync';
import type { BrowserFolderActions } from './browserFolderActions';
import type { WorkspaceActionContext } from './context';

export function createGitHubActions(ctx: WorkspaceActionContext, browser: Pick<BrowserFolderActions, 'browserWorkspaceTools' | 'refreshBrowserTree'>) {
  const store = { getState: ctx.getState, setState: ctx.setState, rebuildTree: browser.refreshBrowserTree };
  const access = async () => ({ ...store, tools: await browser.browserWorkspaceTools() });
  return {
    /** Brings a GitHub repository into the copy ("replace" empties the copy first, its brain folder kept). */
    async importGitHubIntoBrowserWorkspace(request: ImportRequest): Promise<ImportResult> {
      const sync = await import('../browser/githubSync');
      return sync.importGitHubIntoBrowserWorkspace(await access(), request);
    },

    /** Pushes the copy's files to a GitHub branch and keeps the answer as the save target. */
    async publishBrowserWorkspaceToGitHub(options: PublishOptions = {}): Promise<GitHubSaveTarget> {
      const sync = await import('../browser/githubSync');
      return sync.publishBrowserWorkspaceToGitHub(await access(), options);
    },

    /** Runs a command line in the browser folder: emulated file commands, GitHub clone and push, research commands. */
    async runBrowserCommand(command: string): Promise<string> {
      const { executeBrowserCommand } = await import('../browser/browserCommands');
      return executeBrowserCommand(command, await browser.browserWorkspaceTools(), { getState: ctx.getState, github: store });
    },
  };
}
