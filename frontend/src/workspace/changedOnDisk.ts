// A browser folder's changed files that changed on disk too since the
// change was made here: the copy keeps its version, the tree marks the file,
// and a commit says what it writes over before it does.
import type { WorkspaceState } from './types';

export const CHANGED_ON_DISK = 'Changed on disk since it was changed here';

/** The most paths a notice names; the rest are counted. */
const NAMED = 10;

/** The changed paths marked as changed on disk, sorted. */
export function changedOnDiskPaths(state: Pick<WorkspaceState, 'changeMetaByPath' | 'changedOnDiskPaths'>): string[] {
  return Object.keys(state.changedOnDiskPaths)
    .filter((path) => state.changeMetaByPath[path] !== undefined)
    .sort();
}

/** What a commit writes over: the paths, and that the copy's versions replace the disk's. */
export function commitReplacesNotice(paths: readonly string[]): string {
  const named = paths.slice(0, NAMED).join(', ');
  const more = paths.length > NAMED ? ` and ${paths.length - NAMED} more` : '';
  if (paths.length === 1) return `${CHANGED_ON_DISK}: ${named}. Commit to Disk writes the browser copy's version over the disk's.`;
  return `Changed on disk since they were changed here: ${named}${more}. Commit to Disk writes the browser copy's versions over the disk's.`;
}

/** The question a commit asks before it writes over them. */
export const commitReplacesQuestion = (paths: readonly string[]) => `${commitReplacesNotice(paths)}\n\nCommit anyway?`;

/** The failure of a commit asked to write over paths nobody confirmed. */
export const commitNotConfirmed = (paths: readonly string[]) => `${commitReplacesNotice(paths)} Commit again to confirm.`;
