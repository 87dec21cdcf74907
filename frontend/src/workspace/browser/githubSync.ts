// Bringing a GitHub repository into a browser folder's working copy and
// pushing the copy back, through the web service. The token is the session
// credential GITHUB_TOKEN (or GH_TOKEN): it goes only into the body of these
// two requests to the page's own origin and is never logged or kept.
import type { WorkspaceUpdate } from '../store';
import type { WorkspaceState } from '../types';
import { filesUnder, isBinaryBytes, resolveCommandPath, visibleTree, type BrowserCommandTools } from './commandTools';
import { announceTreeChange } from './events';
import { githubTokenOf } from './sessionCredentials';
import { importRepository, publishRepository, type RepoFile, type WebServiceOptions } from './webService';

export const NOT_ACTIVE = 'Browser workspace is not active.';
export const TOKEN_NOT_CONNECTED = 'GitHub token is not connected for this browser workspace.';
export const REPO_REQUIRED =
  'GitHub repository is required for browser git push. Use a command with a GitHub repo URL or import/clone a repo first.';
export const DEFAULT_PUSH_MESSAGE = 'Browser workspace sync from Quorvex';

const BRAIN = '/.WorkspaceBrain';

/** What the sync needs of the workspace: its state, the tools over the copy and the tree rebuild. */
export interface BrowserWorkspaceAccess {
  getState(): WorkspaceState;
  setState(update: WorkspaceUpdate): void;
  tools: Pick<BrowserCommandTools, 'readFile' | 'readBytes' | 'writeFile' | 'deleteEntry'>;
  rebuildTree(): Promise<unknown>;
  webService?: WebServiceOptions;
}

export interface GitHubSaveTarget {
  type: 'github-branch';
  repoUrl: string;
  baseBranch: string | null;
  branch: string;
  lastCommitSha: string;
  branchUrl: string;
  lastPushedAt: number;
}

export interface ImportRequest {
  repoUrl: string;
  branch?: string | null;
  mode?: 'merge' | 'replace';
}

export interface ImportResult {
  repoUrl: string;
  branch: string | null;
  fileCount: number;
}

export interface PublishOptions {
  repoUrl?: string | null;
  baseBranch?: string | null;
  branch?: string | null;
  message?: string | null;
}

/**
 * The copy's tree as the agent may see it, listed now: a file the disk poll brought into the copy since the tree was
 * last listed is pushed, or replaced, with the others.
 */
async function listedTree(access: BrowserWorkspaceAccess) {
  await access.rebuildTree();
  return visibleTree(access.getState());
}

function activeToken(state: WorkspaceState): string {
  if (!state.localRootHandle || !state.opfsRootHandle) throw new Error(NOT_ACTIVE);
  const token = githubTokenOf(state.browserSessionCredentials);
  if (!token) throw new Error(TOKEN_NOT_CONNECTED);
  return token;
}

const isBrainPath = (path: string) => path === BRAIN || path.startsWith(`${BRAIN}/`);

/** A repository file's path as a workspace path; a path that would leave the copy fails the whole import. */
function workspacePathOfRepoFile(path: string): string {
  const resolved = resolveCommandPath(path);
  if (resolved === '/') throw new Error(`GitHub import returned an unusable path: "${path}".`);
  return resolved;
}

export async function importGitHubIntoBrowserWorkspace(access: BrowserWorkspaceAccess, request: ImportRequest): Promise<ImportResult> {
  const token = activeToken(access.getState());
  const branch = request.branch?.trim() || null;
  const answer = await importRepository({ repoUrl: request.repoUrl, token, branch }, access.webService);
  // Every path is checked before anything in the copy changes.
  const files = answer.files.map((file) => ({ path: workspacePathOfRepoFile(file.path), content: file.content }));
  if (request.mode === 'replace') {
    // The brain folder holds the folder's history, skills and memories: a replace keeps it.
    // Folders left out of the copy are not in it, and hidden paths stay as they are.
    for (const node of await listedTree(access)) {
      if (isBrainPath(node.path)) continue;
      await access.tools.deleteEntry(node.path, { recursive: true, source: 'github' });
    }
  }
  for (const file of files) {
    await access.tools.writeFile(file.path, file.content, { source: 'github' });
  }
  announceTreeChange({ action: 'refresh', path: '/', source: 'github' });
  await access.rebuildTree();
  access.setState({ browserGithubSaveTarget: answer.saveTarget, syncStatus: 'ready' });
  return { repoUrl: answer.source.repoUrl, branch: answer.source.branch, fileCount: files.length };
}

function targetText(target: WorkspaceState['browserGithubSaveTarget'], key: string): string | null {
  const value = target?.[key];
  return typeof value === 'string' && value.trim() ? value : null;
}

export const binaryPushRefusal = (paths: readonly string[]) =>
  `Nothing was pushed: the web service takes the files as text, and ${paths.length === 1 ? 'this file is' : 'these files are'} not UTF-8 text, so the push would change ${paths.length === 1 ? 'it' : 'them'}: ${paths.join(', ')}. Push from the desktop app (or a terminal) instead.`;

/**
 * Every file of the tree the agent may see, with its text; the brain folder stays in the browser.
 * A file that is no text would reach the repository changed: then nothing is pushed, and the files are named.
 */
async function pushedFiles(access: BrowserWorkspaceAccess): Promise<RepoFile[]> {
  const files: RepoFile[] = [];
  const binary: string[] = [];
  for (const node of filesUnder(await listedTree(access), '/')) {
    if (isBrainPath(node.path)) continue;
    const bytes = await access.tools.readBytes(node.path);
    if (isBinaryBytes(bytes)) binary.push(node.path);
    else files.push({ path: node.path.replace(/^\/+/, ''), content: new TextDecoder().decode(bytes) });
  }
  if (binary.length > 0) throw new Error(binaryPushRefusal(binary));
  return files;
}

export async function publishBrowserWorkspaceToGitHub(access: BrowserWorkspaceAccess, options: PublishOptions = {}): Promise<GitHubSaveTarget> {
  const state = access.getState();
  const token = activeToken(state);
  const previous = state.browserGithubSaveTarget;
  const repoUrl = options.repoUrl?.trim() || targetText(previous, 'repoUrl');
  if (!repoUrl) throw new Error(REPO_REQUIRED);
  const baseBranch = options.baseBranch?.trim() || targetText(previous, 'baseBranch');
  const branch = options.branch?.trim() || targetText(previous, 'branch');
  const answer = await publishRepository(
    {
      files: await pushedFiles(access),
      repoUrl,
      token,
      baseBranch,
      branch,
      message: options.message?.trim() || DEFAULT_PUSH_MESSAGE,
      projectName: state.projectName.trim() || 'browser',
    },
    access.webService,
  );
  const target: GitHubSaveTarget = {
    type: 'github-branch',
    repoUrl: answer.repoUrl,
    baseBranch,
    branch: answer.branch || branch || '',
    lastCommitSha: answer.commitSha,
    branchUrl: answer.branchUrl,
    lastPushedAt: Date.now(),
  };
  access.setState({ browserGithubSaveTarget: { ...target } });
  return target;
}
