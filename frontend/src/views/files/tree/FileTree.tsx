// The file tree of the files pane: header, changes panel, notices, the rows
// of the display tree (virtualised: only the rows in view are in the page)
// and the dialogs, with the selection, expansion and rename state they share;
// the rows' handlers, the keys, the context menu, drag and drop, deleting and
// the header are parts of their own.
import { useVirtualizer } from '@tanstack/react-virtual';
import { useCallback, useEffect, useRef, useState, type MouseEvent } from 'react';

import { isDesktopShell } from '../../../core/bridge';
import { useWorkspaceActions } from '../../../workspace/WorkspaceProvider';
import { useWorkspaceCommit } from '../useWorkspaceCommit';
import { BRAIN_ROOT, type WhiteboardEntry } from './displayTree';
import { DropOverlay } from './DropOverlay';
import { EmptyFolderStage } from './EmptyFolderStage';
import { isExpanded, toggleExpansion, type Expansion } from './flatRows';
import type { NameDialogRequest } from './NameDialog';
import { TreeDialogs } from './TreeDialogs';
import { useOpenTreeNode } from './openTreeNode';
import { treeKeyDown } from './treeKeyDown';
import type { TreeLatest, TreeMenuState } from './treeLatest';
import { TreeTop } from './TreeTop';
import { TreeRowList } from './TreeRowList';
import { ROW_HEIGHT } from './TreeRowView';
import { usePreferredEditor } from './usePreferredEditor';
import { useTreeDelete } from './useTreeDelete';
import { useTreeDrop } from './useTreeDrop';
import { useFileTreeStore } from './useFileTreeStore';
import { useHiddenToggle } from './useHiddenToggle';
import { useTreeFollowsTabs } from './useTreeFollowsTabs';
import { useTreeHandlers } from './useTreeHandlers';
import { useTreeMenuItems } from './useTreeMenuItems';
import { useTreeNameRequests } from './useTreeNameRequests';
import { useTreeRows } from './useTreeRows';

export { DROP_RESET_MS } from './useTreeDrop';
const NO_WHITEBOARDS: WhiteboardEntry[] = [];

export interface FileTreeProps {
  /** Whiteboards of the thread store, listed under the brain folder. */
  whiteboards?: readonly WhiteboardEntry[];
  /** The window's approval mode: in YOLO mode a browser folder's edits land on disk as made. */
  yolo?: boolean;
}

export function FileTree({ whiteboards = NO_WHITEBOARDS, yolo = false }: FileTreeProps) {
  const actions = useWorkspaceActions();
  const { fileTree, root, chatChips, policy, platform, linkStatus, uncommitted, committing, changes } = useFileTreeStore(yolo);
  const { commit, error: commitError, question: commitQuestion } = useWorkspaceCommit();

  const [selection, setSelection] = useState<ReadonlySet<string>>(() => new Set());
  const [anchor, setAnchor] = useState<string | null>(null);
  const [renaming, setRenaming] = useState('');
  const [menu, setMenu] = useState<TreeMenuState | null>(null);
  const [nameDialog, setNameDialog] = useState<NameDialogRequest | null>(null);
  const [showIgnored, setShowIgnored] = useState(false);
  const [showDatabase, setShowDatabase] = useState(false);
  const [changesOpen, setChangesOpen] = useState(false);
  const [expansion, setExpansion] = useState<Expansion>(() => new Map());
  const scroller = useRef<HTMLDivElement | null>(null);
  const { confirmDelete, setConfirmDelete, askDelete, runDelete, closeConfirm, confirmItem } = useTreeDelete(actions, setSelection);

  // A new root starts the view afresh.
  useEffect(() => {
    setSelection(new Set());
    setAnchor(null);
    setRenaming('');
    setMenu(null);
    setConfirmDelete(null);
    setNameDialog(null);
    setExpansion(new Map());
  }, [root]);

  // The tree follows the file tabs.
  const openFile = useTreeFollowsTabs(setSelection, setAnchor, setExpansion);

  const editor = usePreferredEditor(root);

  const { displayTree, databaseListed, rows, summary, chips } = useTreeRows({ fileTree, whiteboards, showIgnored, showDatabase, expansion, changes, chatChips });

  const virtualizer = useVirtualizer({
    count: rows.length,
    getScrollElement: () => scroller.current,
    estimateSize: () => ROW_HEIGHT,
    overscan: 16,
  });

  // Everything the stable handlers read, as of the last render.
  const latest = useRef<TreeLatest>({ rows, selection, anchor, renaming, expansion, confirmDelete, nameDialog, policy, root });
  latest.current = { rows, selection, anchor, renaming, expansion, confirmDelete, nameDialog, policy, root };
  const transfer = useTreeDrop(actions, latest, setSelection, setExpansion);

  const openNode = useOpenTreeNode(actions);
  const { askName, newFile, newFolder } = useTreeNameRequests(actions, setNameDialog);

  const { hiddenNotice, setHiddenNotice, toggleHidden } = useHiddenToggle(actions);
  // Why an open action (terminal, file manager, editor, browser) did nothing, in the core's words.
  const [openFailure, setOpenFailure] = useState('');

  const expand = useCallback((path: string, depth: number) => setExpansion((e) => (isExpanded(e, path, depth) ? e : toggleExpansion(e, path, depth, true))), []);

  const handlers = useTreeHandlers({ actions, latest, scroller, setSelection, setAnchor, setExpansion, setRenaming, setMenu, setConfirmDelete, setShowDatabase, askName, expand, openNode, toggleHidden, transferHandlers: transfer.handlers });

  const onTreeKeyDown = (event: React.KeyboardEvent) => treeKeyDown(event, latest.current, scroller.current, setSelection, askDelete);

  const menuItems = useTreeMenuItems({ menu, selection, platform, editor, policy, latest, actions, handlers, newFile, newFolder, openNode, toggleHidden, setRenaming, runDelete, setOpenFailure });

  const closeMenu = useCallback(() => setMenu(null), []);

  const showPicker = displayTree.every((node) => node.path === BRAIN_ROOT);
  const desktopOrTunnel = isDesktopShell() && (linkStatus === 'desktop' || linkStatus === 'connected');
  const clearSelectionOnBackground = (event: MouseEvent<HTMLElement>) => {
    if (!event.ctrlKey && !event.metaKey && !event.shiftKey && event.target === event.currentTarget) setSelection(new Set());
  };

  return (
    <div
      className="file-tree"
      data-testid="file-tree"
      onDragOver={handlers.dragOver}
      onDragLeave={(event) => {
        if (!event.currentTarget.contains(event.relatedTarget as Node | null)) transfer.leave();
      }}
      onDrop={(event) => handlers.drop(event, null)}
    >
      <TreeTop
        summary={summary}
        canMarkReviewed={desktopOrTunnel}
        changesOpen={changesOpen}
        setChangesOpen={setChangesOpen}
        showIgnored={showIgnored}
        setShowIgnored={setShowIgnored}
        onMouseDown={clearSelectionOnBackground}
        commitToDisk={uncommitted ? { committing, error: commitError, onCommit: commit } : null}
        notices={{ openFailure, onDismissFailure: () => setOpenFailure(''), hiddenNotice, onDismissHidden: () => setHiddenNotice('') }}
      />
      <div
        ref={scroller}
        className="tree-scroll"
        role="tree"
        aria-label="Files"
        aria-multiselectable="true"
        tabIndex={-1}
        onKeyDown={onTreeKeyDown}
        onMouseDown={clearSelectionOnBackground}
        onContextMenu={(event) => {
          if (event.target !== event.currentTarget && (event.target as HTMLElement).closest('[role=treeitem]')) return;
          event.preventDefault();
          setSelection(new Set());
          setMenu({ x: event.clientX, y: event.clientY, node: null });
        }}
      >
        <TreeRowList
          totalSize={virtualizer.getTotalSize()}
          items={virtualizer.getVirtualItems()}
          rows={rows}
          expansion={expansion}
          selection={selection}
          openFile={openFile}
          renaming={renaming}
          chips={chips}
          policy={policy}
          databaseListed={databaseListed}
          showDatabase={showDatabase}
          handlers={handlers}
        />
        {showPicker && <EmptyFolderStage onAdd={askName} actions={actions} />}
      </div>
      <DropOverlay drop={transfer.drop} />
      <TreeDialogs
        menu={menu && { x: menu.x, y: menu.y, items: menuItems, onClose: closeMenu }}
        confirmDelete={confirmDelete && confirmItem ? { x: confirmDelete.x, y: confirmDelete.y, confirmItem, onClose: closeConfirm } : null}
        nameDialog={nameDialog}
        onCloseNameDialog={() => setNameDialog(null)}
        commitQuestion={commitQuestion}
      />
    </div>
  );
}
