// The file tree of the files pane: header, changes panel, the rows of the
// display tree (virtualised: only the rows in view are in the page), and
// selection, keyboard, context menu, rename and the dialogs; drag and drop,
// deleting and the header are parts of their own.
import { useVirtualizer } from '@tanstack/react-virtual';
import { useCallback, useEffect, useMemo, useRef, useState, type MouseEvent } from 'react';

import { invokeCore, isDesktopShell } from '../../../core/bridge';
import { deskLaneStore, useDeskLane } from '../../../lanes/deskLane';
import { isCoveredBy } from '../../../workspace/aiFilePolicy';
import { reducePathList } from '../../../workspace/changes/pathNames';
import { useWorkspaceActions } from '../../../workspace/WorkspaceProvider';
import { hasUncommittedChanges, workspaceSyncInput } from '../workspaceSync';
import { CommitQuestion } from '../CommitQuestion';
import { useWorkspaceCommit } from '../useWorkspaceCommit';
import { getWorkspaceSnapshot, useWorkspaceSelector } from '../../../workspace/store';
import { proposedNewFileName } from './newFileName';
import { openPathInEditor, openPathInTerminal, openPathWithSystem, revealInFileManager } from '../../../workspace/tools/osActions';
import { ContextMenu } from '../../common/ContextMenu';
import { ChangesPanel } from './ChangesPanel';
import { changeGroups } from './changeGroups';
import { BRAIN_MEMORIES, BRAIN_ROOT, PROJECT_MEMORY, buildDisplayTree, listsDatabase, type DisplayNode, type WhiteboardEntry } from './displayTree';
import { DropOverlay } from './DropOverlay';
import { EmptyFolderStage } from './EmptyFolderStage';
import { flattenRows, isExpanded, rangeSelection, toggleExpansion, withPathOpen, type Expansion } from './flatRows';
import { NameDialog, type NameDialogRequest } from './NameDialog';
import { treeMenuItems } from './treeMenu';
import { TreeHeader } from './TreeHeader';
import { ROW_HEIGHT, TreeRowView, type TreeHandlers } from './TreeRowView';
import { absolutePathOf, hiddenHistoryNotice, platformOfPage } from './treeText';
import { usePreferredEditor } from './usePreferredEditor';
import { useTreeDelete } from './useTreeDelete';
import { useTreeDrop } from './useTreeDrop';

export { DROP_RESET_MS } from './useTreeDrop';
const NO_WHITEBOARDS: WhiteboardEntry[] = [];

interface MenuState {
  x: number;
  y: number;
  node: DisplayNode | null;
}

export interface FileTreeProps {
  /** Whiteboards of the thread store, listed under the brain folder. */
  whiteboards?: readonly WhiteboardEntry[];
  /** The window's approval mode: in YOLO mode a browser folder's edits land on disk as made. */
  yolo?: boolean;
}

export function FileTree({ whiteboards = NO_WHITEBOARDS, yolo = false }: FileTreeProps) {
  const actions = useWorkspaceActions();
  const { fileTree, root, chatChips, policy, platform, linkStatus } = useWorkspaceSelector((s) => ({
    fileTree: s.fileTree,
    root: s.desktopWorkspace?.rootPath ?? '',
    chatChips: s.chatChips,
    policy: s.aiFilePolicy,
    platform: s.platform,
    linkStatus: s.linkStatus,
  }));
  const { uncommitted, committing } = useWorkspaceSelector(
    (s) => ({ uncommitted: !isDesktopShell() && hasUncommittedChanges(workspaceSyncInput(s, yolo)), committing: s.syncStatus === 'committing' }),
    [yolo],
  );
  const { commit, error: commitError, question: commitQuestion } = useWorkspaceCommit();
  const changes = useWorkspaceSelector((s) => ({
    changeMetaByPath: s.changeMetaByPath,
    changeHistory: s.changeHistory,
    originalContentByPath: s.originalContentByPath,
  }));

  const [selection, setSelection] = useState<ReadonlySet<string>>(() => new Set());
  const [anchor, setAnchor] = useState<string | null>(null);
  const [renaming, setRenaming] = useState('');
  const [menu, setMenu] = useState<MenuState | null>(null);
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

  // The tree follows the file tabs: the last file shown in a tab is selected, the folders on its
  // path open, and it and those folders are marked while its tab stays open.
  const { activeTabPath, openPaths } = useWorkspaceSelector((s) => ({ activeTabPath: s.activeTabPath, openPaths: s.openTabs.map((tab) => tab.path).join('\n') }));
  const [lastShown, setLastShown] = useState<string | null>(null);
  useEffect(() => {
    if (activeTabPath === null) return;
    setLastShown(activeTabPath);
    setSelection(new Set([activeTabPath]));
    setAnchor(activeTabPath);
    setExpansion((current) => withPathOpen(current, activeTabPath));
  }, [activeTabPath]);
  const openFile = lastShown !== null && openPaths.split('\n').includes(lastShown) ? lastShown : null;

  const editor = usePreferredEditor(root);

  const displayTree = useMemo(
    () => buildDisplayTree(fileTree, whiteboards, { showIgnored, showDatabase }),
    [fileTree, whiteboards, showIgnored, showDatabase],
  );
  const databaseListed = useMemo(() => listsDatabase(fileTree), [fileTree]);
  const rows = useMemo(() => flattenRows(displayTree, expansion), [displayTree, expansion]);
  const summary = useMemo(() => changeGroups(changes), [changes]);
  // The tree attaches paths to the desk chat, the chat beside it.
  const { deskChatId } = useDeskLane();
  const chips = useMemo(() => new Set(chatChips[deskChatId] ?? []), [chatChips, deskChatId]);

  const virtualizer = useVirtualizer({
    count: rows.length,
    getScrollElement: () => scroller.current,
    estimateSize: () => ROW_HEIGHT,
    overscan: 16,
  });

  // Everything the stable handlers read, as of the last render.
  const latest = useRef({ rows, selection, anchor, renaming, expansion, confirmDelete, nameDialog, policy, root });
  latest.current = { rows, selection, anchor, renaming, expansion, confirmDelete, nameDialog, policy, root };
  const transfer = useTreeDrop(actions, latest, setSelection, setExpansion);

  const openNode = useCallback(
    (node: DisplayNode) => {
      if (node.whiteboard) {
        const board = node.whiteboard;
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
        return;
      }
      actions.openFileTab(node);
    },
    [actions],
  );

  const askName = useCallback((request: NameDialogRequest) => setNameDialog(request), []);
  const newFile = useCallback(
    (folder: string) =>
      askName({
        title: 'New File',
        label: 'File name',
        defaultValue: proposedNewFileName(getWorkspaceSnapshot().fileTree),
        confirmLabel: 'Create File',
        onSubmit: (name) => actions.createFile(folder, name),
      }),
    [actions, askName],
  );
  const newFolder = useCallback(
    (folder: string) =>
      askName({ title: 'New Folder', label: 'Folder name', defaultValue: 'new-folder', confirmLabel: 'Create Folder', onSubmit: (name) => actions.createFolder(folder, name) }),
    [actions, askName],
  );

  const [hiddenNotice, setHiddenNotice] = useState('');
  // Hiding a path says what the policy does not cover: the history git keeps of it.
  const toggleHidden = useCallback(
    (path: string) => {
      const hiding = !isCoveredBy(path, getWorkspaceSnapshot().aiFilePolicy.hiddenPaths);
      actions.toggleAiHiddenPath(path);
      setHiddenNotice(hiding ? hiddenHistoryNotice(path) : '');
    },
    [actions],
  );

  const expand = useCallback((path: string, depth: number) => setExpansion((e) => (isExpanded(e, path, depth) ? e : toggleExpansion(e, path, depth, true))), []);

  const handlers = useMemo<TreeHandlers>(
    () => ({
      rowClick(event, node, depth) {
        const now = latest.current;
        if (now.renaming) return;
        if (event.shiftKey && now.anchor !== null) {
          setSelection(new Set(rangeSelection(now.rows, now.anchor, node.path)));
          return;
        }
        if (event.shiftKey) {
          setSelection(new Set([node.path]));
          setAnchor(node.path);
          return;
        }
        if (event.ctrlKey || event.metaKey) {
          const next = new Set(now.selection);
          if (next.has(node.path)) next.delete(node.path);
          else next.add(node.path);
          setSelection(next);
          setAnchor(node.path);
          return;
        }
        setSelection(new Set([node.path]));
        setAnchor(node.path);
        scroller.current?.focus({ preventScroll: true });
        // A folder the workspace leaves out (node_modules/, a git-ignored folder) has nothing to open.
        if (node.kind === 'directory') {
          if (!node.excluded) setExpansion((e) => toggleExpansion(e, node.path, depth));
        } else openNode(node);
      },
      toggle(node, depth) {
        if (!node.excluded) setExpansion((e) => toggleExpansion(e, node.path, depth));
      },
      contextMenu(event: MouseEvent, node) {
        event.preventDefault();
        event.stopPropagation();
        if (!latest.current.selection.has(node.path)) {
          setSelection(new Set([node.path]));
          setAnchor(node.path);
        }
        setConfirmDelete(null);
        setMenu({ x: event.clientX, y: event.clientY, node });
      },
      addChip: (path) => actions.addChatChip(deskLaneStore.get().deskChatId, path),
      viewDiff: (path) => void actions.viewDiff(path).catch((error) => console.warn('[FileTree] view diff failed', error)),
      toggleHidden: (path) => toggleHidden(path),
      async commitRename(path, name) {
        await actions.renameEntry(path, name);
        setRenaming('');
      },
      cancelRename: () => setRenaming(''),
      ...transfer.handlers,
      openMemories(node, depth) {
        expand(node.path, depth);
        const listed = node.children?.find((child) => child.name === 'user_memories.md');
        if (listed) {
          actions.openFileTab(listed, { mode: 'edit' });
          return;
        }
        actions
          .createFile(BRAIN_MEMORIES, 'user_memories.md')
          .catch(() => undefined)
          .then((path) => actions.openFileTab({ kind: 'file', path: path || PROJECT_MEMORY, name: 'user_memories.md' }, { mode: 'edit' }));
      },
      addSkill(node, depth) {
        expand(node.path, depth);
        askName({
          title: 'Add Skill',
          label: 'Skill name',
          defaultValue: 'project_workflow.md',
          confirmLabel: 'Add Skill',
          async onSubmit(name) {
            const file = /\.md$/i.test(name) ? name : `${name}.md`;
            const path = await actions.createFile(node.path, file);
            actions.openFileTab({ kind: 'file', path: path || `${node.path}/${file}`, name: file }, { mode: 'edit' });
          },
        });
      },
      toggleDatabase: () => setShowDatabase((on) => !on),
      deleteWhiteboard(node) {
        const board = node.whiteboard;
        if (!board) return;
        invokeCore('vantor_desktop_brain_tombstone_whiteboard', {
          args: { threadId: board.threadId ?? '', turnId: board.turnId ?? '', toolCallId: board.toolCallId ?? '' },
        }).catch((error) => console.warn('[file-tree] Failed to delete whiteboard:', error));
      },
    }),
    [actions, askName, expand, openNode, toggleHidden, transfer.handlers],
  );

  const onTreeKeyDown = (event: React.KeyboardEvent) => {
    const now = latest.current;
    if (now.renaming || now.confirmDelete || now.nameDialog) return;
    const target = event.target as HTMLElement;
    if (target.closest('input, textarea, [contenteditable="true"]')) return;
    if (event.key === 'Escape' && now.selection.size > 0) {
      setSelection(new Set());
      return;
    }
    if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === 'a') {
      event.preventDefault();
      setSelection(new Set(now.rows.map((row) => row.node.path).filter((path) => path !== BRAIN_ROOT)));
      return;
    }
    if ((event.key === 'Delete' || event.key === 'Backspace') && now.selection.size > 0) {
      event.preventDefault();
      const paths = Array.from(now.selection);
      const first = reducePathList(paths)[0];
      const row = first ? scroller.current?.querySelector(`[data-path="${CSS.escape(first)}"]`) : null;
      const box = row?.getBoundingClientRect();
      const treeBox = scroller.current?.getBoundingClientRect();
      const at = box ? { x: box.left + 20, y: box.bottom + 4 } : { x: (treeBox?.left ?? 0) + 24, y: (treeBox?.top ?? 0) + 48 };
      askDelete(paths, at);
    }
  };

  const menuNode = menu?.node ?? null;
  const menuItems = useMemo(() => {
    if (!menu) return [];
    const node = menuNode;
    const state = getWorkspaceSnapshot();
    const status = node ? (state.changeMetaByPath[node.path]?.status ?? node.status ?? 'unmodified') : 'unmodified';
    const absolute = (n: DisplayNode) => absolutePathOf(latest.current.root, n.path);
    const log = (text: string) => (error: unknown) => console.warn(`[FileTree] ${text}`, error);
    return treeMenuItems(
      {
        node,
        selection: Array.from(selection),
        desktop: isDesktopShell(),
        platform: platform || platformOfPage(),
        editorLabel: editor?.label ?? null,
        status,
        hidden: node ? isCoveredBy(node.path, policy.hiddenPaths) : false,
        editBlocked: node ? isCoveredBy(node.path, policy.editBlockedPaths) : false,
      },
      {
        newFile,
        newFolder,
        open: openNode,
        openInBrowser: (n) => void openPathWithSystem(absolute(n)).catch(log('open path with system failed')),
        reveal: (n) => void revealInFileManager(absolute(n)).catch(log('reveal in file manager failed')),
        terminal: (n) => void openPathInTerminal(absolute(n), null).catch(log('open in terminal failed')),
        editor: (n) => void openPathInEditor(absolute(n), editor?.id ?? null).catch(log('open in preferred editor failed')),
        viewDiff: (n) => handlers.viewDiff(n.path),
        addToChat: (n) => actions.addChatChip(deskLaneStore.get().deskChatId, n.path),
        toggleHidden: (n) => toggleHidden(n.path),
        toggleEditBlocked: (n) => actions.toggleAiEditBlockedPath(n.path),
        rename: (n) => setRenaming(n.path),
        duplicate: (n) =>
          void actions
            .duplicateFile(n.path)
            .then((path) => path && actions.openFileTab({ kind: 'file', path, name: path.split('/').pop() ?? path }))
            .catch(log('duplicate failed')),
        copyPath: (n) => void navigator.clipboard?.writeText(n.path).catch(() => undefined),
        delete: (paths) => void runDelete(paths).catch(log('delete failed')),
        resetBrainCache: () => void invokeCore('vantor_reset_workspace_brain_cache').catch(log('reset brain cache failed')),
      },
    );
  }, [menu, menuNode, selection, platform, editor, policy, newFile, newFolder, openNode, handlers, actions, runDelete, toggleHidden]);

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
      {changesOpen && summary.groups.length > 0 && (
        <ChangesPanel groups={summary.groups} canMarkReviewed={desktopOrTunnel} onClose={() => setChangesOpen(false)} />
      )}
      <TreeHeader
        showIgnored={showIgnored}
        onToggleIgnored={() => setShowIgnored((on) => !on)}
        changedCount={summary.groups.length}
        totals={summary.totals}
        changesOpen={changesOpen}
        onToggleChanges={() => setChangesOpen((open) => !open)}
        onMouseDown={clearSelectionOnBackground}
        commitToDisk={uncommitted ? { committing, error: commitError, onCommit: commit } : null}
      />
      {hiddenNotice && (
        <div className="tree-notice" role="status" data-testid="hidden-history-notice">
          <span>{hiddenNotice}</span>
          <button type="button" onClick={() => setHiddenNotice('')}>
            Dismiss
          </button>
        </div>
      )}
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
        <div className="tree-rows" style={{ height: virtualizer.getTotalSize() }}>
          {virtualizer.getVirtualItems().map((item) => {
            const row = rows[item.index];
            const path = row.node.path;
            return (
              <TreeRowView
                key={path}
                node={row.node}
                depth={row.depth}
                expanded={row.node.kind === 'directory' && !row.node.excluded && isExpanded(expansion, path, row.depth)}
                selected={selection.has(path)}
                holdsOpenFile={openFile !== null && (openFile === path || openFile.startsWith(`${path}/`))}
                renaming={renaming === path}
                chip={chips.has(path)}
                hidden={isCoveredBy(path, policy.hiddenPaths)}
                editBlocked={isCoveredBy(path, policy.editBlockedPaths)}
                databaseShown={path === BRAIN_ROOT && databaseListed ? showDatabase : null}
                style={{ transform: `translateY(${item.start}px)` }}
                handlers={handlers}
              />
            );
          })}
        </div>
        {showPicker && <EmptyFolderStage onAdd={askName} actions={actions} />}
      </div>
      <DropOverlay drop={transfer.drop} />
      {menu && <ContextMenu x={menu.x} y={menu.y} items={menuItems} onClose={closeMenu} label="File actions" />}
      {confirmDelete && confirmItem && (
        <ContextMenu x={confirmDelete.x} y={confirmDelete.y} items={[]} confirmItem={confirmItem} onClose={closeConfirm} label="Delete" />
      )}
      {nameDialog && <NameDialog request={nameDialog} onClose={() => setNameDialog(null)} />}
      {commitQuestion && <CommitQuestion request={commitQuestion} />}
    </div>
  );
}
