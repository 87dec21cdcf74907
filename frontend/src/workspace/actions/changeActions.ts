// Undoing the window's change record: one path's newest change (from the
// record, else rolled back through the core's mutation ledger), every changed
// path at once, or forgetting the record without touching files.
import { markChangesReviewed } from '../changes/sessionChanges';
import { defaultModeFor } from '../fileKinds';
import type { FileTreeNode } from '../types';
import type { WorkspaceActionContext } from './context';
import { createFolderCleanup } from './createdFolders';
import { createLedgerSteps } from './ledgerSteps';
import { createPathUndo } from './pathUndo';
import { createRevertAll } from './revertAll';
import { rootOf } from './support';
import type { TreeRefresh } from './tabActions';

export function createChangeActions(ctx: WorkspaceActionContext, tree: TreeRefresh) {
  const ledger = createLedgerSteps(ctx);
  const removeCreatedFolders = createFolderCleanup(ctx);
  const undoLatestChangeForPath = createPathUndo(ctx, tree, ledger, removeCreatedFolders);
  const revertLastMessage = createRevertAll(ctx, tree, ledger, removeCreatedFolders, undoLatestChangeForPath);

  return {
    undoLatestChangeForPath,

    async undoLastChange(): Promise<void> {
      const newest = ctx.getState().changeHistory[0];
      if (newest) await undoLatestChangeForPath(newest.path);
    },

    revertLastMessage,

    dismissChanges(): void {
      markChangesReviewed(rootOf(ctx.getState()));
      ctx.setState((s) => ({
        changeMetaByPath: {},
        originalContentByPath: {},
        changeHistory: [],
        fileTree: unmarkTree(s.fileTree),
        openTabs: s.openTabs.map((tab) => ({
          ...tab,
          originalContent: tab.content,
          isDirty: false,
          mode: tab.mode === 'diff' ? defaultModeFor(tab.fileType) : tab.mode,
        })),
      }));
    },
  };
}

function unmarkTree(nodes: FileTreeNode[]): FileTreeNode[] {
  return nodes.map((node) => ({
    ...node,
    status: 'unmodified',
    lastModifiedBy: null,
    lastModifiedAt: null,
    ...(node.children ? { children: unmarkTree(node.children) } : {}),
  }));
}
