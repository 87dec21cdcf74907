// The open browser folder's look at the user's disk: paths changed there are
// marked in the change record; the look waits while another folder is being
// opened, while the desktop's folder is open or while a link is up.
import type { WorkspaceActionContext } from '../actions/context';
import { isDesktopWorkspaceActive } from '../store';
import { DISK_POLL_MS, startDiskPoll, type DiskRoundRecord } from './diskPoll';
import type { BrowserFolderSession } from './session';

/** Starts the poll of the opened folder; answers the function that stops it. */
export function startFolderPoll(ctx: WorkspaceActionContext, opened: BrowserFolderSession, isOpen: () => boolean, isOpening: () => boolean): () => void {
  const store: DiskRoundRecord = {
    record: ctx.getState,
    markChangedOnDisk(changed, rejoined) {
      if (!isOpen()) return;
      ctx.setState((state) => {
        const marks = { ...state.changedOnDiskPaths };
        for (const path of rejoined) delete marks[path];
        for (const path of changed) marks[path] = true;
        return { changedOnDiskPaths: marks };
      });
    },
  };
  return startDiskPoll(
    opened,
    () => {
      if (!isOpen()) return 'closed';
      if (isOpening()) return 'paused';
      const state = ctx.getState();
      return isDesktopWorkspaceActive(state) || state.linkStatus !== 'disconnected' ? 'paused' : 'open';
    },
    DISK_POLL_MS,
    store,
  );
}
