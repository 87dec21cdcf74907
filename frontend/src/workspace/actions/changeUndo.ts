// The undo of the window's change record, loaded on its first use: one path's newest change and
// every changed path at once, with the ledger steps and the created folders' cleanup they share.
import type { WorkspaceActionContext } from './context';
import { createFolderCleanup } from './createdFolders';
import { createLedgerSteps } from './ledgerSteps';
import { createPathUndo } from './pathUndo';
import { createRevertAll } from './revertAll';
import type { TreeRefresh } from './tabActions';

export function createChangeUndo(ctx: WorkspaceActionContext, tree: TreeRefresh) {
  const ledger = createLedgerSteps(ctx);
  const removeCreatedFolders = createFolderCleanup(ctx);
  const undoLatestChangeForPath = createPathUndo(ctx, tree, ledger, removeCreatedFolders);
  const revertLastMessage = createRevertAll(ctx, tree, ledger, removeCreatedFolders, undoLatestChangeForPath);
  return { undoLatestChangeForPath, revertLastMessage };
}

export type ChangeUndo = ReturnType<typeof createChangeUndo>;
