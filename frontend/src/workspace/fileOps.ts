// File operations on workspace paths, routed for the current workspace mode.
// In the desktop each is a core command on the open folder; in a browser
// folder each works on the working copy.
import { invokeCore, isDesktopShell } from '../core/bridge';
import { normalizePolicy } from './aiFilePolicy';
import type { DirectoryHandle } from './browser/handles';
import { isDesktopWorkspaceActive } from './store';
import type { AiFilePolicy, WorkspaceState } from './types';

export const OPEN_FOLDER_REQUIRED = {
  read: 'Open folder required for file read.',
  write: 'Open folder required for file write.',
  delete: 'Open folder required for file delete.',
  move: 'Open folder required for path move.',
  createFolder: 'Open folder required to create a folder.',
} as const;

const OTHER_MODES = 'This workspace mode is not available in the desktop window.';

function desktopRoot(state: WorkspaceState, missing: string): string {
  const root = (state.desktopWorkspace?.rootPath ?? '').trim();
  if (!root) throw new Error(missing);
  return root;
}

function usesDesktop(state: WorkspaceState): boolean {
  return isDesktopShell() && (isDesktopWorkspaceActive(state) || state.linkStatus === 'disconnected' || state.linkStatus === 'desktop');
}

/** The working copy's file access, fetched only outside the desktop. */
const copyAccess = () => import('./browser/handles');

/** The working copy of the open browser folder, outside the desktop only. */
function browserCopy(state: WorkspaceState): DirectoryHandle | null {
  return !isDesktopShell() && state.opfsRootHandle ? (state.opfsRootHandle as DirectoryHandle) : null;
}

export async function readWorkspaceFile(state: WorkspaceState, path: string): Promise<string> {
  const copy = browserCopy(state);
  if (copy) return (await copyAccess()).readText(copy, path);
  if (!usesDesktop(state)) throw new Error(OTHER_MODES);
  const root = desktopRoot(state, OPEN_FOLDER_REQUIRED.read);
  const answer = await invokeCore('vantor_read_file', { path, workspaceRootPath: root });
  return typeof answer === 'string' ? answer : String(answer ?? '');
}

/**
 * Whether the file's bytes are UTF-8 text, so that an editor may write back what it shows: a browser
 * folder's copy is checked (a Latin-1 or binary file is not); the desktop's core keeps to text itself.
 */
export async function isWorkspaceFileText(state: WorkspaceState, path: string): Promise<boolean> {
  const copy = browserCopy(state);
  if (!copy) return true;
  const bytes = await (await copyAccess()).readBytes(copy, path).catch(() => null);
  if (!bytes) return true;
  try {
    new TextDecoder('utf-8', { fatal: true }).decode(bytes);
    return true;
  } catch {
    return false;
  }
}

export async function readWorkspaceFileBlob(state: WorkspaceState, path: string): Promise<Blob> {
  // A browser folder's copy gives the file's bytes, so a binary file downloads as it is.
  const copy = browserCopy(state);
  if (copy) return new Blob([new Uint8Array(await (await copyAccess()).readBytes(copy, path))]);
  return new Blob([await readWorkspaceFile(state, path)], { type: 'text/plain' });
}

/** Copies a file to another path: in a browser folder's copy byte for byte; gives the text it holds. */
export async function copyWorkspaceFile(state: WorkspaceState, fromPath: string, toPath: string): Promise<string> {
  const copy = browserCopy(state);
  if (copy) {
    const handles = await copyAccess();
    const bytes = await handles.readBytes(copy, fromPath);
    await handles.writeBytes(copy, toPath, bytes);
    return new TextDecoder().decode(bytes);
  }
  const content = await readWorkspaceFile(state, fromPath);
  await writeWorkspaceFile(state, toPath, content);
  return content;
}

export async function writeWorkspaceFile(state: WorkspaceState, path: string, content: string | null): Promise<void> {
  const copy = browserCopy(state);
  if (copy) return (await copyAccess()).writeText(copy, path, content ?? '');
  if (!usesDesktop(state)) throw new Error(OTHER_MODES);
  const root = desktopRoot(state, OPEN_FOLDER_REQUIRED.write);
  await invokeCore('vantor_write_file', { path, content: content ?? '', source: 'human', workspaceRootPath: root });
}

/**
 * Writes back the text a file held before a change (an undo). In a browser folder, when the user's folder still
 * holds the file as that text reads, its bytes are copied instead: a binary or Latin-1 file comes back as it was.
 */
export async function restoreWorkspaceFile(state: WorkspaceState, path: string, text: string): Promise<void> {
  const copy = browserCopy(state);
  const local = copy ? (state.localRootHandle as DirectoryHandle | null) : null;
  if (copy && local && typeof local.getDirectoryHandle === 'function') {
    const handles = await copyAccess();
    const bytes = await handles.readBytes(local, path).catch(() => null);
    if (bytes && new TextDecoder().decode(bytes) === text) {
      await handles.writeBytes(copy, path, bytes);
      return;
    }
  }
  await writeWorkspaceFile(state, path, text);
}

export async function deleteWorkspaceFile(state: WorkspaceState, path: string): Promise<void> {
  const copy = browserCopy(state);
  if (copy) {
    await (await copyAccess()).removePath(copy, path, { recursive: true });
    return;
  }
  if (!usesDesktop(state)) throw new Error(OTHER_MODES);
  const root = desktopRoot(state, OPEN_FOLDER_REQUIRED.delete);
  await invokeCore('vantor_delete_file', { path, workspaceRootPath: root });
}

/** Removes the folder only while it is empty; true when it went. */
export async function removeEmptyWorkspaceFolder(state: WorkspaceState, path: string): Promise<boolean> {
  const copy = browserCopy(state);
  if (copy) return (await copyAccess()).removeEmptyFolder(copy, path);
  if (!usesDesktop(state)) return false;
  const root = desktopRoot(state, OPEN_FOLDER_REQUIRED.delete);
  return (await invokeCore('vantor_remove_empty_folder', { path, workspaceRootPath: root })) === true;
}

export async function moveWorkspacePath(state: WorkspaceState, fromPath: string, toPath: string): Promise<string> {
  const copy = browserCopy(state);
  if (copy) {
    await (await copyAccess()).movePath(copy, fromPath, toPath);
    return toPath;
  }
  if (!usesDesktop(state)) throw new Error(OTHER_MODES);
  const root = desktopRoot(state, OPEN_FOLDER_REQUIRED.move);
  const answer = await invokeCore('vantor_move_path', { fromPath, toPath, workspaceRootPath: root });
  return typeof answer === 'string' && answer ? answer : toPath;
}

export async function createWorkspaceFolder(state: WorkspaceState, path: string): Promise<void> {
  const copy = browserCopy(state);
  if (copy) {
    await (await copyAccess()).ensureDirectory(copy, path);
    return;
  }
  if (!usesDesktop(state)) throw new Error(OTHER_MODES);
  const root = desktopRoot(state, OPEN_FOLDER_REQUIRED.createFolder);
  await invokeCore('vantor_create_folder', { path, workspaceRootPath: root });
}

/** Hands the policy to the core for a folder, without waiting; desktop only. */
export function pushAiFilePolicy(policy: AiFilePolicy, root: string | null | undefined): void {
  const folder = (root ?? '').trim();
  if (!isDesktopShell() || !folder) return;
  invokeCore('vantor_set_ai_file_policy', { workspaceRootPath: folder, policy: normalizePolicy(policy) }).catch((error) =>
    console.warn('[desktop] persist ai file policy failed:', error),
  );
}
