// One row of the file tree. Memoised: it renders again only when its own
// inputs change; its change marker comes from the store through a selector
// of its own, so a change to one path re-renders only that row.
import { memo, type CSSProperties, type KeyboardEvent, type MouseEvent } from 'react';

import { useWorkspaceSelector } from '../../../workspace/store';
import { ChevronIcon, FileIcon, FolderIcon } from '../icons';
import { BRAIN_MEMORIES, BRAIN_ROOT, BRAIN_SKILLS, isBrainPath, type DisplayNode } from './displayTree';
import { RenameInput } from './TreeRenameInput';
import { TreeRowBadges } from './TreeRowBadges';
import { TreeRowEnd } from './TreeRowEnd';
import type { TreeHandlers } from './treeRowTypes';
import { isInstructionFile } from './treeText';

export { IGNORED_FOLDER } from './TreeRowBadges';
export type { TreeHandlers } from './treeRowTypes';

export const INDENT_PX = 14;
export const FILE_EXTRA_PX = 28;
export const ROW_HEIGHT = 24;

export interface TreeRowProps {
  node: DisplayNode;
  depth: number;
  expanded: boolean;
  selected: boolean;
  /** The file of the active tab, or a folder on its path. */
  holdsOpenFile: boolean;
  renaming: boolean;
  chip: boolean;
  hidden: boolean;
  editBlocked: boolean;
  databaseShown: boolean | null;
  style: CSSProperties;
  handlers: TreeHandlers;
}

const STATUS_LETTER: Record<string, string> = { modified: 'M', added: 'A', deleted: 'D' };

function TreeRowInner({ node, depth, expanded, selected, holdsOpenFile, renaming, chip, hidden, editBlocked, databaseShown, style, handlers }: TreeRowProps) {
  const meta = useWorkspaceSelector((s) => s.changeMetaByPath[node.path] ?? null, [node.path]);
  const changedOnDisk = useWorkspaceSelector((s) => s.changedOnDiskPaths[node.path] === true && s.changeMetaByPath[node.path] !== undefined, [node.path]);
  const folder = node.kind === 'directory';
  // Left out of the workspace (node_modules/, a git-ignored folder): the agent does not see it, and it does not open.
  const ignored = folder && node.excluded === true;
  const brain = isBrainPath(node.path);
  const whiteboard = Boolean(node.whiteboard);
  const status = meta?.status ?? node.status ?? 'unmodified';
  const author = meta?.lastModifiedBy ?? node.lastModifiedBy ?? null;
  const letter = STATUS_LETTER[status] ?? '';
  const diffable = letter === 'M' || letter === 'A';
  const instruction = isInstructionFile(node);
  const special = node.path === BRAIN_ROOT || node.path === BRAIN_SKILLS || node.path === BRAIN_MEMORIES;

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.target !== event.currentTarget) return;
    if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      handlers.rowClick(event as unknown as MouseEvent, node, depth);
    }
  };
  const indent = depth * INDENT_PX + (folder ? 0 : FILE_EXTRA_PX);
  const classes = ['tree-row', folder ? 'tree-row-folder' : 'tree-row-file', `tree-status-${status}`];
  if (selected) classes.push('tree-row-selected');
  if (holdsOpenFile) classes.push('tree-row-open');
  if (brain) classes.push('tree-row-brain');
  if (ignored) classes.push('tree-row-ignored');

  return (
    <div
      role="treeitem"
      aria-selected={selected}
      aria-expanded={folder && !ignored ? expanded : undefined}
      aria-level={depth + 1}
      tabIndex={0}
      className={classes.join(' ')}
      data-path={node.path}
      data-open={holdsOpenFile ? 'true' : undefined}
      style={{ ...style, paddingLeft: indent + 6 }}
      draggable={!brain && !renaming}
      onClick={(event) => handlers.rowClick(event, node, depth)}
      onKeyDown={onKeyDown}
      onContextMenu={(event) => handlers.contextMenu(event, node)}
      onDragStart={(event) => handlers.dragStart(event, node)}
      onDragOver={handlers.dragOver}
      onDrop={(event) => handlers.drop(event, node)}
    >
      {ignored && (
        <span className="tree-chevron tree-chevron-none" aria-hidden="true">
          <ChevronIcon open={false} />
        </span>
      )}
      {folder && !ignored && (
        <span
          className="tree-chevron"
          aria-hidden="true"
          onClick={(event) => {
            event.stopPropagation();
            handlers.toggle(node, depth);
          }}
        >
          <ChevronIcon open={expanded} />
        </span>
      )}
      {folder ? <FolderIcon open={expanded} /> : <FileIcon />}
      {renaming ? (
        <RenameInput node={node} handlers={handlers} />
      ) : (
        <span className="tree-row-name" title={node.name}>
          {node.name}
        </span>
      )}
      <TreeRowBadges node={node} ignored={ignored} instruction={instruction} hidden={hidden} editBlocked={editBlocked} changedOnDisk={changedOnDisk} handlers={handlers} />
      <TreeRowEnd
        node={node}
        depth={depth}
        folder={folder}
        whiteboard={whiteboard}
        special={special}
        chip={chip}
        hidden={hidden}
        databaseShown={databaseShown}
        diffable={diffable}
        letter={letter}
        author={author}
        handlers={handlers}
      />
    </div>
  );
}

export const TreeRowView = memo(TreeRowInner, (a, b) =>
  a.node === b.node &&
  a.depth === b.depth &&
  a.expanded === b.expanded &&
  a.selected === b.selected &&
  a.renaming === b.renaming &&
  a.chip === b.chip &&
  a.hidden === b.hidden &&
  a.editBlocked === b.editBlocked &&
  a.databaseShown === b.databaseShown &&
  a.handlers === b.handlers &&
  a.style.transform === b.style.transform,
);
