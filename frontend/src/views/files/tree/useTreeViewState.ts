// What the file tree's view holds: the selection and its anchor, the row
// being renamed, the context menu, the name dialog, the header's toggles, the
// expanded folders, and the delete question. A new root starts it afresh.
import { useEffect, useState } from 'react';

import type { useWorkspaceActions } from '../../../workspace/WorkspaceProvider';
import type { Expansion } from './flatRows';
import type { NameDialogRequest } from './NameDialog';
import type { TreeMenuState } from './treeLatest';
import { useTreeDelete } from './useTreeDelete';

export function useTreeViewState(root: string, actions: ReturnType<typeof useWorkspaceActions>) {
  const [selection, setSelection] = useState<ReadonlySet<string>>(() => new Set());
  const [anchor, setAnchor] = useState<string | null>(null);
  const [renaming, setRenaming] = useState('');
  const [menu, setMenu] = useState<TreeMenuState | null>(null);
  const [nameDialog, setNameDialog] = useState<NameDialogRequest | null>(null);
  const [showIgnored, setShowIgnored] = useState(false);
  const [showDatabase, setShowDatabase] = useState(false);
  const [changesOpen, setChangesOpen] = useState(false);
  const [expansion, setExpansion] = useState<Expansion>(() => new Map());
  const deletion = useTreeDelete(actions, setSelection);
  const { setConfirmDelete } = deletion;

  useEffect(() => {
    setSelection(new Set());
    setAnchor(null);
    setRenaming('');
    setMenu(null);
    setConfirmDelete(null);
    setNameDialog(null);
    setExpansion(new Map());
  }, [root]);

  return {
    ...deletion,
    selection,
    setSelection,
    anchor,
    setAnchor,
    renaming,
    setRenaming,
    menu,
    setMenu,
    nameDialog,
    setNameDialog,
    showIgnored,
    setShowIgnored,
    showDatabase,
    setShowDatabase,
    changesOpen,
    setChangesOpen,
    expansion,
    setExpansion,
  };
}
