// Opening a desktop folder in this window. Every open path (the folder
// dialog, a recent workspace, the menu, a restored window) ends here.
import { invokeCore, type CommandAnswer } from '../core/bridge';
import { symbolIndex } from '../symbols/indexManager';
import { pushAiFilePolicy } from './fileOps';
import { readStoredPolicy } from './aiFilePolicy';
import { defaultWorkspaceState } from './defaults';
import { changeRecordSince, restoreSessionChanges, restoreUndoneEdits } from './changes/sessionChanges';
import { projectNameOf, sameRoot, windowTitleFor } from './paths';
import type { WorkspaceUpdate } from './store';
import { treeStateOf } from './treeAnswer';
import type { IndexSource, WorkspaceState } from './types';

export const NO_PATH_SELECTED = 'No desktop workspace path was selected.';
export const DESK_NOT_BOUND = 'Desk open folder requires a chat bound to that folder.';

export interface OpenedFolder {
  folder: string;
  deskChatId: string;
}

/** Awaited before a folder opens, with the folder about to open and the one open now. */
export type WorkspaceSwitchHook = (change: { nextRoot: string; currentRoot: string }) => Promise<void> | void;

let switchHook: WorkspaceSwitchHook | null = null;

/** Registers the one switch hook (replacing any other); null clears it. */
export function setWorkspaceSwitchHook(hook: WorkspaceSwitchHook | null): void {
  switchHook = hook;
}

export interface OpenContext {
  getState(): WorkspaceState;
  /** Replaces the whole state and publishes it. */
  replaceState(next: WorkspaceState): void;
  setState(update: WorkspaceUpdate): void;
}

/** The index fields an open replaces, as they were before it: what an open that fails puts back. */
export type IndexStateBeforeOpen = Pick<WorkspaceState, 'syncStatus' | 'indexSource' | 'indexStatus' | 'indexProgress'>;

/** Marks the store as opening a folder (indexed by `indexSource`) and answers the fields it replaced. */
export function beginFolderOpen(ctx: Pick<OpenContext, 'getState' | 'setState'>, indexSource: IndexSource | null): IndexStateBeforeOpen {
  const { syncStatus, indexSource: source, indexStatus, indexProgress } = ctx.getState();
  ctx.setState({ isCloning: true, syncStatus: 'indexing', indexSource, indexStatus: 'idle', indexProgress: { current: 0, total: 0 } });
  return { syncStatus, indexSource: source, indexStatus, indexProgress };
}

function text(value: unknown): string {
  return typeof value === 'string' ? value.trim() : '';
}

export async function openDesktopFolder(ctx: OpenContext, requested: string): Promise<OpenedFolder> {
  const path = text(requested);
  if (!path) throw new Error(NO_PATH_SELECTED);

  if (switchHook) {
    await switchHook({ nextRoot: path, currentRoot: ctx.getState().desktopWorkspace?.rootPath ?? '' });
  }

  const answer = await invokeCore('vantor_desk_open_folder', {
    request: { folder: path, deskChatId: '' },
  });
  const deskChatId = text(answer?.deskChatId);
  if (!deskChatId) throw new Error(DESK_NOT_BOUND);
  const folder = text(answer?.folder) || path;

  await invokeCore('vantor_remember_workspace', { path: folder });
  pointSymbolIndexAtDesktop(ctx);

  const [treeAnswer, platform] = await Promise.all([
    invokeCore('vantor_build_file_tree'),
    invokeCore('vantor_desktop_platform').then(
      (value) => (typeof value === 'string' ? value : ''),
      () => '',
    ),
  ]);
  const { tree, largestFiles, rootFileCount } = treeStateOf(treeAnswer);
  const projectName = projectNameOf(folder);

  invokeCore('vantor_set_window_title', { title: windowTitleFor(projectName) }).catch((error) =>
    console.warn('[desktop] window title sync failed:', error),
  );

  const policy = readStoredPolicy();
  pushAiFilePolicy(policy, folder);

  const current = ctx.getState();
  ctx.replaceState({
    ...defaultWorkspaceState(policy, current.theme),
    aiFilePolicy: policy,
    desktopWorkspace: { active: true, rootPath: folder },
    linkStatus: 'desktop',
    platform: platform || null,
    projectName,
    fileTree: tree,
    largestFiles,
    rootFileCount,
    syncStatus: 'ready',
    indexSource: 'native',
    indexStatus: 'indexing',
    indexProgress: { current: 0, total: 0 },
  });

  const since = changeRecordSince(folder);
  if (since) void restoreSessionChanges(ctx.getState, ctx.setState, folder, since);
  void restoreUndoneEdits(folder);
  void indexInBackground(ctx, folder);
  return { folder, deskChatId };
}

/** The core indexes a desktop folder: the page's symbol index starts empty and its reports read as the core's. */
function pointSymbolIndexAtDesktop(ctx: OpenContext): void {
  symbolIndex.reset();
  symbolIndex.setIndexedFileListener(null);
  symbolIndex.setStatusListener(({ status, progress }) =>
    ctx.setState({ indexSource: 'native', indexStatus: status, indexProgress: progress }),
  );
}

function stillOpen(ctx: OpenContext, folder: string): boolean {
  const workspace = ctx.getState().desktopWorkspace;
  return Boolean(workspace?.active) && sameRoot(workspace?.rootPath, folder);
}

async function indexInBackground(ctx: OpenContext, folder: string): Promise<void> {
  try {
    await invokeCore('vantor_index_workspace_blocks');
  } catch (error) {
    console.warn('[desktop] workspace index failed:', error);
    if (stillOpen(ctx, folder)) {
      ctx.setState({ indexSource: 'native', indexStatus: 'idle', indexProgress: { current: 0, total: 0 } });
    }
    return;
  }
  let largest: CommandAnswer<'vantor_largest_code_files'> | null = null;
  try {
    largest = await invokeCore('vantor_largest_code_files', { limit: 10 });
  } catch (error) {
    console.warn('[desktop] largest code files from index failed:', error);
  }
  if (!stillOpen(ctx, folder)) return;
  ctx.setState({
    indexSource: 'native',
    indexStatus: 'ready',
    indexProgress: { current: 0, total: 0 },
    ...(Array.isArray(largest) && largest.length > 0 ? { largestFiles: [...largest] } : {}),
  });
}
