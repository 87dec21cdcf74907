// How the agent's tools reach a browser folder's working copy: the copy open
// now (or the one a chat's turn was held to), and the paths the agent may not
// touch or does not see.
import { agentChangeRefusal, isGuardedPath, isHiddenByPolicy, PolicyRefusal } from '../edit/pathGuards';
import { isInternalPath } from '../sync/pathRules';
import { FILE_NOT_FOUND } from '../tools/resolvePath';
import type { WorkspaceState } from '../types';
import type { CopySearchScope } from './copySearch';
import { BRAIN_FOLDER, type CopyExclusions } from './exclusions';
import { normalizedWorkspacePath, type DirectoryHandle, type EntryKind } from './handles';

export const NO_WORKSPACE_OPEN = 'No workspace open.';
export const FOLDER_CHANGED = 'The folder was changed: this chat worked in another folder, so nothing was read or written here.';

export interface BrowserToolsHost {
  getState(): WorkspaceState;
  /** The open folder's exclusions; null when no browser folder is open. */
  exclusions(): CopyExclusions | null;
}

export type CopyAccess = ReturnType<typeof createCopyAccess>;

export function createCopyAccess(host: BrowserToolsHost, pin: DirectoryHandle | null) {
  const copyRoot = (): DirectoryHandle => {
    const handle = host.getState().opfsRootHandle as DirectoryHandle | null;
    if (pin && handle !== pin) throw new Error(FOLDER_CHANGED);
    if (!handle) throw new Error(NO_WORKSPACE_OPEN);
    return handle;
  };

  /** Paths the agent may not touch: the reserved folder, the policy's paths and the app's own folders. */
  const isForbidden = (path: string): boolean => isInternalPath(path) || isGuardedPath(path, host.getState().aiFilePolicy.hiddenPaths);

  /**
   * Left out of listings and searches: what the agent may not touch (the
   * brain root stays, for its skills and memories) and what the copy leaves out.
   */
  const isHidden = (path: string, kind: EntryKind): boolean => {
    if (path !== `/${BRAIN_FOLDER}` && isForbidden(path)) return true;
    return host.exclusions()?.isExcluded(path, kind) ?? false;
  };

  /**
   * The copy and the normalised path; the refusal "Hidden from the agent by the
   * user." (a PolicyRefusal) for a path the user's file policy hides, as the
   * desktop answers it, and "File not found." for the app's own paths. A path
   * the .gitignore names (an .env file, say) can still be written and read: it
   * is only kept out of listings.
   */
  const target = (rawPath: string) => {
    const copy = copyRoot();
    const path = normalizedWorkspacePath(rawPath);
    if (path !== '/' && !isInternalPath(path) && isHiddenByPolicy(path, host.getState().aiFilePolicy.hiddenPaths)) {
      throw new PolicyRefusal();
    }
    if (path === '/' || isForbidden(path)) throw new Error(FILE_NOT_FOUND);
    return { copy, path };
  };

  /**
   * Why the agent may not change the path (hidden from it, or blocked from AI edits by the user),
   * in the desktop's words; null when it may, or when the path is no file of the folder's.
   */
  const changeRefusal = (rawPath: string): string | null => {
    const path = normalizedWorkspacePath(rawPath);
    if (path === '/' || isInternalPath(path)) return null;
    return agentChangeRefusal(path, host.getState().aiFilePolicy);
  };

  /** As `target`, for a change the agent makes: a path the user blocked from AI edits is refused too. */
  const changeTarget = (rawPath: string) => {
    const found = target(rawPath);
    const refusal = changeRefusal(found.path);
    if (refusal) throw new PolicyRefusal(refusal);
    return found;
  };

  const scope = (fileFilter?: (path: string) => boolean): CopySearchScope => ({ copy: copyRoot(), isHidden, fileFilter });

  return { copyRoot, isForbidden, isHidden, target, changeRefusal, changeTarget, scope };
}
