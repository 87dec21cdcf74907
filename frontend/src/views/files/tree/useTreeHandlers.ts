// What a row of the tree does with a click, a right click, a rename and its
// own buttons (chat chip, diff, hidden, memories, skills, database,
// whiteboards), stable across renders: each reads the tree as of its last
// render.
import { useMemo, type Dispatch, type MouseEvent, type MutableRefObject, type RefObject, type SetStateAction } from 'react';

import { invokeCore } from '../../../core/bridge';
import { deskLaneStore } from '../../../lanes/deskLane';
import type { useWorkspaceActions } from '../../../workspace/WorkspaceProvider';
import { BRAIN_MEMORIES, PROJECT_MEMORY, type DisplayNode } from './displayTree';
import { rangeSelection, toggleExpansion, type Expansion } from './flatRows';
import type { NameDialogRequest } from './NameDialog';
import type { TreeLatest, TreeMenuState } from './treeLatest';
import type { TreeHandlers } from './TreeRowView';
import type { DeleteConfirmation } from './useTreeDelete';
import type { TreeDropHandlers } from './useTreeDrop';

export interface TreeHandlerInput {
  actions: ReturnType<typeof useWorkspaceActions>;
  latest: MutableRefObject<TreeLatest>;
  scroller: RefObject<HTMLDivElement | null>;
  setSelection: Dispatch<SetStateAction<ReadonlySet<string>>>;
  setAnchor: Dispatch<SetStateAction<string | null>>;
  setExpansion: Dispatch<SetStateAction<Expansion>>;
  setRenaming: Dispatch<SetStateAction<string>>;
  setMenu: Dispatch<SetStateAction<TreeMenuState | null>>;
  setConfirmDelete: (confirmation: DeleteConfirmation | null) => void;
  setShowDatabase: Dispatch<SetStateAction<boolean>>;
  askName: (request: NameDialogRequest) => void;
  expand: (path: string, depth: number) => void;
  openNode: (node: DisplayNode) => void;
  toggleHidden: (path: string) => void;
  transferHandlers: TreeDropHandlers;
}

export function useTreeHandlers(input: TreeHandlerInput): TreeHandlers {
  const { actions, latest, scroller, setSelection, setAnchor, setExpansion, setRenaming, setMenu, setConfirmDelete, setShowDatabase, askName, expand, openNode, toggleHidden, transferHandlers } =
    input;
  return useMemo<TreeHandlers>(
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
      ...transferHandlers,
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
    [actions, askName, expand, openNode, toggleHidden, transferHandlers],
  );
}
