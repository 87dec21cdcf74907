// The browser folder's GitHub import and push and its command line, bound
// to the workspace store and the folder's tools.
import { executeBrowserCommand } from '../browser/browserCommands';
import { importGitHubIntoBrowserWorkspace, publishBrowserWorkspaceToGitHub, type ImportRequest, type PublishOptions } from '../browser/githubSync';
import type { BrowserFolderActions } from './browserFolderActions';
import type { WorkspaceActionContext } from './context';

export function createGitHubActions(ctx: WorkspaceActionContext, browser: Pick<BrowserFolderActions, 'browserWorkspaceTools' | 'refreshBrowserTree'>) {
  const store = { getState: ctx.getState, setState: ctx.setState, rebuildTree: browser.refreshBrowserTree };
  const access = () => ({ ...store, tools: browser.browserWorkspaceTools });
  return {
    /** Brings a GitHub repository into the copy ("replace" empties the copy first, its brain folder kept). */
    importGitHubIntoBrowserWorkspace: (request: ImportRequest) => importGitHubIntoBrowserWorkspace(access(), request),

    /** Pushes the copy's files to a GitHub branch and keeps the answer as the save target. */
    publishBrowserWorkspaceToGitHub: (options: PublishOptions = {}) => publishBrowserWorkspaceToGitHub(access(), options),

    /** Runs a command line in the browser folder: emulated file commands, GitHub clone and push, research commands. */
    runBrowserCommand: (command: string) => executeBrowserCommand(command, browser.browserWorkspaceTools, { getState: ctx.getState, github: store }),
  };
}
