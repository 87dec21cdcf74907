// The items of the tree's context menu for one target.
import type { ContextMenuItem } from '../../common/ContextMenu';
import { BRAIN_ROOT, type DisplayNode } from './displayTree';
import { itemsWord } from './uploadFilter';
import { deleteLabel, revealLabel } from './treeText';

export interface MenuCommands {
  newFile(folder: string): void;
  newFolder(folder: string): void;
  open(node: DisplayNode): void;
  openInBrowser(node: DisplayNode): void;
  reveal(node: DisplayNode): void;
  terminal(node: DisplayNode): void;
  editor(node: DisplayNode): void;
  viewDiff(node: DisplayNode): void;
  addToChat(node: DisplayNode): void;
  toggleHidden(node: DisplayNode): void;
  toggleEditBlocked(node: DisplayNode): void;
  rename(node: DisplayNode): void;
  duplicate(node: DisplayNode): void;
  copyPath(node: DisplayNode): void;
  delete(paths: string[], node: DisplayNode | null): void;
  resetBrainCache(): void;
}

export interface MenuContext {
  node: DisplayNode | null;
  selection: readonly string[];
  desktop: boolean;
  platform: string | null;
  editorLabel: string | null;
  status: string;
  hidden: boolean;
  editBlocked: boolean;
}

const separator: ContextMenuItem = { type: 'separator' };

export function treeMenuItems(context: MenuContext, run: MenuCommands): ContextMenuItem[] {
  const { node, desktop } = context;
  if (!node) {
    return [
      { label: 'New File', action: () => run.newFile('/') },
      { label: 'New Folder', action: () => run.newFolder('/') },
    ];
  }
  if (context.selection.length > 1 && context.selection.includes(node.path)) {
    const paths = [...context.selection];
    return [{ label: `Delete ${itemsWord(paths.length)}`, danger: true, confirm: `Delete ${itemsWord(paths.length)}?`, action: () => run.delete(paths, null) }];
  }
  const reveal: ContextMenuItem[] = desktop ? [{ label: revealLabel(context.platform), action: () => run.reveal(node) }] : [];
  const editor: ContextMenuItem[] = desktop && context.editorLabel ? [{ label: `Open in ${context.editorLabel}`, action: () => run.editor(node) }] : [];
  const policy: ContextMenuItem[] = [
    { label: 'Add to Chat', disabled: context.hidden, action: () => run.addToChat(node) },
    { label: context.hidden ? 'Show to agent' : 'Hide from agent', action: () => run.toggleHidden(node) },
    { label: context.editBlocked ? 'Allow AI edits' : 'Block AI edits', action: () => run.toggleEditBlocked(node) },
  ];
  const remove: ContextMenuItem = { label: 'Delete', danger: true, confirm: deleteLabel([node.path], node), action: () => run.delete([node.path], node) };
  const copyPath: ContextMenuItem = { label: 'Copy Path', action: () => run.copyPath(node) };
  if (node.path === BRAIN_ROOT) {
    return [
      copyPath,
      ...reveal,
      ...(desktop ? [{ label: 'Open in Terminal', action: () => run.terminal(node) }] : []),
      ...editor,
      separator,
      { label: 'Delete Cache', danger: true, confirm: 'Reset WorkspaceBrain cache?', action: run.resetBrainCache },
    ];
  }
  if (node.kind === 'directory') {
    return [
      { label: 'New File', action: () => run.newFile(node.path) },
      { label: 'New Folder', action: () => run.newFolder(node.path) },
      ...reveal,
      ...(desktop ? [{ label: 'Open in Terminal', action: () => run.terminal(node) }] : []),
      ...editor,
      separator,
      ...policy,
      separator,
      { label: 'Rename', action: () => run.rename(node) },
      copyPath,
      separator,
      remove,
    ];
  }
  const html = /\.html?$/i.test(node.name);
  const changed = context.status === 'modified' || context.status === 'added';
  return [
    { label: 'Open', action: () => run.open(node) },
    ...(desktop && html ? [{ label: 'Open in Browser', action: () => run.openInBrowser(node) }] : []),
    ...reveal,
    ...editor,
    ...(changed ? [separator, { label: 'View Diff', action: () => run.viewDiff(node) }] : []),
    separator,
    ...policy,
    separator,
    { label: 'Rename', action: () => run.rename(node) },
    { label: 'Duplicate', action: () => run.duplicate(node) },
    copyPath,
    separator,
    remove,
  ];
}
