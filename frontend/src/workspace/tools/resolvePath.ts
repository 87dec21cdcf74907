// A path of a file operation, resolved through the asking chat's folders.
import { folderKey, isAbsolutePath, isUnderFolder } from '../paths';
import type { LaneBinding } from '../../lanes/laneBindings';

export const THREAD_ID_REQUIRED = 'Tool I/O requires threadId (chat lane bind).';
export const FILE_NOT_FOUND = 'File not found.';

export function noFolderBind(chatId: string): string {
  return `Chat \`${chatId}\` has no folder bind. Bind the chat before tool I/O.`;
}

export function escapesWorkspace(path: string): string {
  return `Path cannot escape the workspace: "${path}".`;
}

export interface ResolvedPath {
  root: string;
  isWritable: boolean;
  /** Relative to the folder, with a leading "/" ("/" for the folder itself). */
  workspacePath: string;
  /** The absolute path handed to the core. */
  desktopPath: string;
}

function joinFolder(folder: string, relative: string): string {
  const base = folderKey(folder);
  if (relative === '' || relative === '/') return base;
  return `${base.endsWith('/') ? base.slice(0, -1) : base}/${relative.replace(/^\/+/, '')}`;
}

/**
 * Resolves `path` for a chat's binding: a relative path lies under the main
 * folder; an absolute one (any path beginning with "/" or a drive letter) must
 * lie in one of the bound folders, the longest match winning.
 */
export function resolveBoundPath(binding: LaneBinding | null, chatId: string, path: string): ResolvedPath {
  if (!binding?.main) throw new Error(noFolderBind(chatId));
  const slashed = String(path ?? '').trim().replace(/\\/g, '/');
  let folder = binding.main;
  let workspacePath: string;
  let desktopPath: string;
  if (isAbsolutePath(slashed)) {
    const candidates = [binding.main, ...binding.attached].filter((candidate) => isUnderFolder(slashed, candidate.folder));
    if (candidates.length === 0) throw new Error(escapesWorkspace(path));
    folder = candidates.reduce((best, candidate) => (folderKey(candidate.folder).length > folderKey(best.folder).length ? candidate : best));
    const base = folderKey(folder.folder);
    const rest = slashed.slice(base.length).replace(/^\/+/, '');
    workspacePath = `/${rest}`.replace(/\/+$/, '') || '/';
    desktopPath = slashed;
  } else {
    const relative = slashed === '.' ? '' : slashed.replace(/^\.\//, '');
    workspacePath = `/${relative}`.replace(/\/+$/, '') || '/';
    desktopPath = joinFolder(folder.folder, relative);
  }
  if (workspacePath === '/_debugauto' || workspacePath.startsWith('/_debugauto/')) throw new Error(FILE_NOT_FOUND);
  return { root: folder.folder, isWritable: folder.isWritable, workspacePath, desktopPath };
}
