// The folders an agent's new files made: which they are, and removing them
// again once the files that needed them are undone.
import type { LedgerMutation } from '../changes/ledger';
import { removeEmptyWorkspaceFolder } from '../fileOps';
import { isAtOrUnder } from '../sync/tree';
import type { ChangeRecord, WorkspaceState } from '../types';
import type { WorkspaceActionContext } from './context';
import { isProtectedPath } from './support';

export type RemoveCreatedFolders = (folders: readonly string[], undonePath: string | null) => Promise<string[]>;

export function createFolderCleanup(ctx: WorkspaceActionContext): RemoveCreatedFolders {
  /**
   * After a file the agent created is removed again (at `undonePath`): the folders its change made
   * go too, deepest first, each only while it is empty, so a folder the user had before, or has
   * filled since, stays. A kept folder that holds another of the agent's new files is handed to that
   * file's record, so it goes when that file is undone. Gives the folders kept.
   */
  return async function removeCreatedFolders(folders: readonly string[], undonePath: string | null): Promise<string[]> {
    const depth = (folder: string) => folder.split('/').length;
    const ordered = Array.from(new Set(folders))
      .filter((folder) => folder !== '/' && !isProtectedPath(folder))
      .sort((a, b) => depth(b) - depth(a) || (a < b ? -1 : a > b ? 1 : 0));
    const kept: string[] = [];
    for (const folder of ordered) {
      const gone = await removeEmptyWorkspaceFolder(ctx.getState(), folder).catch((error) => {
        console.warn('[workspace] Failed to remove an empty folder:', folder, error);
        return false;
      });
      if (!gone) kept.push(folder);
    }
    if (kept.length > 0) ctx.setState((s) => handFoldersOver(s.changeHistory, kept, undonePath));
    return kept;
  };
}

/**
 * The record with each kept folder given to the agent's new files in it (the undone path's own
 * records aside); the same record when no file takes one.
 */
function handFoldersOver(history: ChangeRecord[], kept: readonly string[], undonePath: string | null): Partial<WorkspaceState> {
  let changed = false;
  const changeHistory = history.map((record) => {
    if (record.path === undonePath || record.operation !== 'add' || record.source === 'human' || record.undone) return record;
    const folders = kept.filter((folder) => isAtOrUnder(record.path, folder) && record.path !== folder && !(record.createdFolders ?? []).includes(folder));
    if (folders.length === 0) return record;
    changed = true;
    return { ...record, createdFolders: [...(record.createdFolders ?? []), ...folders] };
  });
  return changed ? { changeHistory } : {};
}

/**
 * The folders an agent's change of a new file made: those its record holds and those the ledger's
 * mutation holds for each file of the same call (the call's first new file made the folders the
 * others went into).
 */
export function foldersMadeBy(mutation: LedgerMutation | null, record: ChangeRecord | null | undefined): string[] {
  const fromLedger = mutation && !isHuman(mutation) ? mutation.files.flatMap((file) => file.createdFolders ?? []) : [];
  const fromRecord = record && record.operation === 'add' && record.source !== 'human' ? (record.createdFolders ?? []) : [];
  return [...fromRecord, ...fromLedger];
}

/** The window's own changes are recorded as "workspace_…" tools; every other is the agent's. */
export const isHuman = (mutation: LedgerMutation) => mutation.toolName.startsWith('workspace_');
