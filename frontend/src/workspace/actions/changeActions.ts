// Undoing the window's change record: one path's newest change (from the
// record, else rolled back through the core's mutation ledger), every changed
// path at once, or forgetting the record without touching files.
import { markChangesReviewed } from '../changes/sessionChanges';
import { defaultModeFor } from '../fileKinds';
import type { FileTreeNode } from '../types';
import type { ChangeUndo } from './changeUndo';
import type { WorkspaceActionContext } from './context';
import { callOnFirstLoad, loadedOnFirstCall } from './loadedOnFirstCall';
import { rootOf } from './support';
import type { TreeRefresh } from './tabActions';

export function createChangeActions(ctx: WorkspaceActionContext, tree: TreeRefresh) {
  const undo = loadedOnFirstCall<ChangeUndo>(() => import('./changeUndo').then(({ createChangeUndo }) => createChangeUndo(ctx, tree)));
  const undoLatestChangeForPath = callOnFirstLoad(undo, (group) => group.undoLatestChangeForPath);
  const revertLastMessage = callOnFirstLoad(undo, (group) => group.revertLastMessage);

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
