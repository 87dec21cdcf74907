// Opening a node of the tree: a file in a tab; a whiteboard listed under the
// brain folder again in the whiteboard view, as the turn that drew it left it.
import { useCallback } from 'react';

import type { useWorkspaceActions } from '../../../workspace/WorkspaceProvider';
import type { DisplayNode } from './displayTree';

export function useOpenTreeNode(actions: ReturnType<typeof useWorkspaceActions>): (node: DisplayNode) => void {
  return useCallback(
    (node: DisplayNode) => {
      if (node.whiteboard) {
        reopenWhiteboard(node);
        return;
      }
      actions.openFileTab(node);
    },
    [actions],
  );
}

function reopenWhiteboard(node: DisplayNode): void {
  const board = node.whiteboard;
  if (!board) return;
  window.dispatchEvent(
    new CustomEvent('vantor:explain-with-whiteboard', {
      detail: {
        tool: 'user.explain_with_whiteboard',
        status: 'done',
        title: board.title ?? node.name,
        scene: board.sceneScript,
        sceneScript: board.sceneScript,
        sceneCount: board.sceneCount ?? 0,
        assets: board.assets ?? [],
        drawPlan: board.drawPlan ?? {},
        threadId: board.threadId ?? '',
        turnId: board.turnId ?? '',
        reopenedFromWorkspaceBrain: true,
      },
    }),
  );
}
