// The items of the tree's context menu for the node it was opened on (or the
// tree's background), with the commands each runs; an open action the core
// could not start says why.
import { useMemo, type MutableRefObject } from 'react';

import { failureText, invokeCore, isDesktopShell } from '../../../core/bridge';
import { deskLaneStore } from '../../../lanes/deskLane';
import { isCoveredBy } from '../../../workspace/aiFilePolicy';
import { getWorkspaceSnapshot } from '../../../workspace/store';
import { openPathInEditor, openPathInTerminal, openPathWithSystem, revealInFileManager } from '../../../workspace/tools/osActions';
import type { AiFilePolicy } from '../../../workspace/types';
import type { useWorkspaceActions } from '../../../workspace/WorkspaceProvider';
import type { DisplayNode } from './displayTree';
import type { TreeLatest, TreeMenuState } from './treeLatest';
import { treeMenuItems } from './treeMenu';
import type { TreeHandlers } from './TreeRowView';
import { absolutePathOf, platformOfPage } from './treeText';
import type { usePreferredEditor } from './usePreferredEditor';

export interface TreeMenuInput {
  menu: TreeMenuState | null;
  selection: ReadonlySet<string>;
  platform: string | null;
  editor: ReturnType<typeof usePreferredEditor>;
  policy: AiFilePolicy;
  latest: MutableRefObject<TreeLatest>;
  actions: ReturnType<typeof useWorkspaceActions>;
  handlers: TreeHandlers;
  newFile: (folder: string) => void;
  newFolder: (folder: string) => void;
  openNode: (node: DisplayNode) => void;
  toggleHidden: (path: string) => void;
  setRenaming: (path: string) => void;
  runDelete: (paths: string[]) => Promise<void>;
  setOpenFailure: (text: string) => void;
}

export function useTreeMenuItems(input: TreeMenuInput) {
  const { menu, selection, platform, editor, policy, latest, actions, handlers, newFile, newFolder, openNode, toggleHidden, setRenaming, runDelete, setOpenFailure } = input;
  const menuNode = menu?.node ?? null;
  return useMemo(() => {
    if (!menu) return [];
    const node = menuNode;
    const state = getWorkspaceSnapshot();
    const status = node ? (state.changeMetaByPath[node.path]?.status ?? node.status ?? 'unmodified') : 'unmodified';
    const absolute = (n: DisplayNode) => absolutePathOf(latest.current.root, n.path);
    const log = (text: string) => (error: unknown) => console.warn(`[FileTree] ${text}`, error);
    const shown = (text: string) => (error: unknown) => {
      log(text)(error);
      setOpenFailure(failureText(error, 'The program could not be started.'));
    };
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
        openInBrowser: (n) => void openPathWithSystem(absolute(n)).catch(shown('open path with system failed')),
        reveal: (n) => void revealInFileManager(absolute(n)).catch(shown('reveal in file manager failed')),
        terminal: (n) => void openPathInTerminal(absolute(n), null).catch(shown('open in terminal failed')),
        editor: (n) => void openPathInEditor(absolute(n), editor?.id ?? null).catch(shown('open in preferred editor failed')),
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
}
