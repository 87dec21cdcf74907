// Deleting from the tree: the confirmation asked at a point (the brain folder
// and its whiteboards are never offered), and the delete itself, one entry or
// many, which clears the selection.
import { useCallback, useMemo, useState } from 'react';

import { reducePathList } from '../../../workspace/changes/pathNames';
import { getWorkspaceSnapshot } from '../../../workspace/store';
import { findNode } from '../../../workspace/sync/tree';
import type { useWorkspaceActions } from '../../../workspace/WorkspaceProvider';
import type { ContextMenuAction } from '../../common/ContextMenu';
import { BRAIN_ROOT, type DisplayNode } from './displayTree';
import { deleteLabel } from './treeText';

export interface DeleteConfirmation {
  x: number;
  y: number;
  label: string;
  paths: string[];
}

export function useTreeDelete(actions: ReturnType<typeof useWorkspaceActions>, setSelection: (selection: ReadonlySet<string>) => void) {
  const [confirmDelete, setConfirmDelete] = useState<DeleteConfirmation | null>(null);

  const askDelete = useCallback((paths: string[], at: { x: number; y: number }) => {
    const tree = getWorkspaceSnapshot().fileTree;
    const list = reducePathList(paths).filter((path) => path !== BRAIN_ROOT && !path.startsWith(`${BRAIN_ROOT}/whiteboards/`));
    if (list.length === 0) return;
    const single = list.length === 1 ? (findNode(tree, list[0]) as DisplayNode | null) : null;
    setConfirmDelete({ ...at, label: deleteLabel(list, single), paths: list });
  }, []);

  const runDelete = useCallback(
    async (paths: string[]) => {
      const tree = getWorkspaceSnapshot().fileTree;
      const list = reducePathList(paths).filter((path) => path !== BRAIN_ROOT && !path.startsWith(`${BRAIN_ROOT}/whiteboards/`));
      if (list.length === 1) {
        const node = findNode(tree, list[0]);
        await actions.deleteEntry(list[0], node?.kind === 'directory');
        if (node?.kind !== 'directory') actions.closeFileTab(list[0]);
      } else if (list.length > 1) {
        await actions.deleteEntries(list);
      }
      setSelection(new Set());
    },
    [actions, setSelection],
  );

  const closeConfirm = useCallback(() => setConfirmDelete(null), []);
  const confirmItem = useMemo<ContextMenuAction | null>(
    () =>
      confirmDelete
        ? { label: 'Delete', danger: true, confirm: confirmDelete.label, action: () => void runDelete(confirmDelete.paths).catch((e) => console.warn('[FileTree] delete failed', e)) }
        : null,
    [confirmDelete, runDelete],
  );

  return { confirmDelete, setConfirmDelete, askDelete, runDelete, closeConfirm, confirmItem };
}
