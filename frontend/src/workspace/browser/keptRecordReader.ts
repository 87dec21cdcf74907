// Reading back the change record kept in a browser folder's copy: another tab
// on the same copy may have changed or committed it meanwhile.
import type { WorkspaceActionContext } from '../actions/context';
import { sameRecord, type ChangeRecordKeeper } from './changeRecordKeeper';
import { writtenByCommitAlone } from './commit';
import { snapshotAsCopied } from './copiedSnapshot';
import type { CopyNews } from './copyChannel';
import { readTextIfAny } from './handles';
import { EMPTY_CHANGE_RECORD, KEPT_CHANGES_PATH, parseKeptChanges, type ChangeRecordFields, type KeptChanges } from './keptChanges';
import type { BrowserFolderSession } from './session';

const recordOf = (state: ChangeRecordFields): ChangeRecordFields => ({
  changeMetaByPath: state.changeMetaByPath,
  originalContentByPath: state.originalContentByPath,
  changeHistory: state.changeHistory,
  changedOnDiskPaths: state.changedOnDiskPaths,
});

export function createKeptRecordReader(
  ctx: WorkspaceActionContext,
  openSession: () => BrowserFolderSession | null,
  refreshBrowserTree: () => Promise<unknown>,
) {
  /**
   * Takes the copy's kept record as this tab's change record: another tab on the copy may have changed or
   * committed it. This tab's own record is in the file first.
   */
  async function reloadKeptRecord(current: BrowserFolderSession, keeping: ChangeRecordKeeper): Promise<void> {
    let kept: KeptChanges | null;
    for (;;) {
      await keeping.settled();
      if (openSession() !== current) return;
      const before = recordOf(ctx.getState());
      kept = parseKeptChanges(await readTextIfAny(current.copyRoot, KEPT_CHANGES_PATH));
      if (openSession() !== current) return;
      // A change made here while the file was read is written first, then read back with the others'.
      if (sameRecord(before, recordOf(ctx.getState()))) break;
    }
    const record: ChangeRecordFields = kept
      ? { changeMetaByPath: kept.changeMetaByPath, originalContentByPath: kept.originalContentByPath, changeHistory: kept.changeHistory, changedOnDiskPaths: kept.changedOnDiskPaths }
      : EMPTY_CHANGE_RECORD;
    current.pulled.clear();
    for (const [path, mark] of Object.entries(kept?.pulled ?? {})) current.pulled.set(path, mark);
    keeping.adopt(record);
    ctx.setState(record);
    await refreshBrowserTree();
  }

  /**
   * What another tab on the open copy told: a commit moved the disk on to the copy's versions, so the last look at it
   * moves on where the disk now holds what the copy holds.
   */
  async function hearCopyNews(current: BrowserFolderSession, keeping: ChangeRecordKeeper, news: CopyNews): Promise<void> {
    try {
      if (news === 'committed') {
        await current.exclusive(async () => {
          current.pulled.clear();
          current.snapshot = await snapshotAsCopied(current.localRoot, current.copyRoot, current.exclusions, current.snapshot, writtenByCommitAlone);
        });
      }
      await reloadKeptRecord(current, keeping);
    } catch (error) {
      console.warn('[browser-workspace] failed to read the change record another tab kept:', error);
    }
  }

  return { reloadKeptRecord, hearCopyNews };
}
