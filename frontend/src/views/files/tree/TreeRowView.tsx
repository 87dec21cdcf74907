// One row of the file tree. Memoised: it renders again only when its own
// inputs change; its change marker comes from the store through a selector
// of its own, so a change to one path re-renders only that row.
import { memo, useEffect, useRef, useState, type CSSProperties, type DragEvent, type KeyboardEvent, type MouseEvent } from 'react';

import { CHANGED_ON_DISK } from '../../../workspace/changedOnDisk';
import { useWorkspaceSelector } from '../../../workspace/store';
import { AgentIcon, ChevronIcon, CloseIcon, EyeIcon, FileIcon, FolderIcon, LockIcon, PersonIcon, PlusChatIcon, WarnIcon } from '../icons';
import { BRAIN_MEMORIES, BRAIN_ROOT, BRAIN_SKILLS, isBrainPath, type DisplayNode } from './displayTree';
import { isInstructionFile, renameSelectionEnd } from './treeText';

export const INDENT_PX = 14;
export const FILE_EXTRA_PX = 28;
export const ROW_HEIGHT = 24;

export interface TreeHandlers {
  rowClick(event: MouseEvent, node: DisplayNode, depth: number): void;
  toggle(node: DisplayNode, depth: number): void;
  contextMenu(event: MouseEvent, node: DisplayNode): void;
  addChip(path: string): void;
  viewDiff(path: string): void;
  toggleHidden(path: string): void;
  commitRename(path: string, name: string): Promise<void>;
  cancelRename(): void;
  dragStart(event: DragEvent, node: DisplayNode): void;
  dragOver(event: DragEvent): void;
  drop(event: DragEvent, node: DisplayNode | null): void;
  openMemories(node: DisplayNode, depth: number): void;
  addSkill(node: DisplayNode, depth: number): void;
  toggleDatabase(): void;
  deleteWhiteboard(node: DisplayNode): void;
}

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

export const IGNORED_FOLDER = 'Ignored: left out of the workspace, so the agent does not see this folder';

const STATUS_LETTER: Record<string, string> = { modified: 'M', added: 'A', deleted: 'D' };

function RenameInput({ node, handlers }: { node: DisplayNode; handlers: TreeHandlers }) {
  const [value, setValue] = useState(node.name);
  const [busy, setBusy] = useState(false);
  const [failed, setFailed] = useState(false);
  const input = useRef<HTMLInputElement | null>(null);
  const settled = useRef(false);

  useEffect(() => {
    const element = input.current;
    if (!element) return;
    element.focus();
    element.setSelectionRange(0, renameSelectionEnd(node.name, node.kind === 'directory'));
  }, [node.name, node.kind]);

  const commit = async () => {
    if (settled.current || busy) return;
    const name = value.trim();
    if (!name || name === node.name) {
      settled.current = true;
      handlers.cancelRename();
      return;
    }
    setBusy(true);
    try {
      await handlers.commitRename(node.path, name);
      settled.current = true;
    } catch {
      setFailed(true);
      setBusy(false);
      requestAnimationFrame(() => input.current?.focus());
    }
  };
  const stop = (event: { stopPropagation(): void }) => event.stopPropagation();
  return (
    <input
      ref={input}
      className={`tree-rename${failed ? ' tree-rename-failed' : ''}`}
      value={value}
      disabled={busy}
      aria-label="New name"
      spellCheck={false}
      onChange={(event) => {
        setValue(event.target.value);
        setFailed(false);
      }}
      onKeyDown={(event) => {
        event.stopPropagation();
        if (event.key === 'Enter') void commit();
        if (event.key === 'Escape') {
          settled.current = true;
          handlers.cancelRename();
        }
      }}
      onBlur={() => void commit()}
      onClick={stop}
      onMouseDown={stop}
      onContextMenu={stop}
      onDragStart={(event) => {
        event.preventDefault();
        event.stopPropagation();
      }}
    />
  );
}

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

  const stopThen = (work: () => void) => (event: MouseEvent) => {
    event.stopPropagation();
    work();
  };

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
      {ignored && (
        <span className="tree-badge tree-badge-ignored" data-testid="tree-ignored" title={IGNORED_FOLDER}>
          ignored
        </span>
      )}
      {instruction && (
        <span
          role="button"
          tabIndex={0}
          className={`tree-chip${hidden ? ' tree-chip-hidden' : ''}`}
          title={hidden ? 'Show to agent' : 'Hide from agent'}
          onClick={stopThen(() => handlers.toggleHidden(node.path))}
          onKeyDown={(event) => {
            if (event.key === 'Enter' || event.key === ' ') {
              event.preventDefault();
              event.stopPropagation();
              handlers.toggleHidden(node.path);
            }
          }}
        >
          {hidden ? 'Hidden from agent' : 'Shown to agent'}
        </span>
      )}
      {hidden && !instruction && (
        <span className="tree-badge" title="Hidden from agent">
          <EyeIcon off />
        </span>
      )}
      {editBlocked && (
        <span className="tree-badge" title="AI edits blocked">
          <LockIcon />
        </span>
      )}
      {changedOnDisk && (
        <span className="tree-badge tree-badge-disk" data-testid="changed-on-disk" title={CHANGED_ON_DISK}>
          <WarnIcon />
        </span>
      )}
      <span className="tree-row-end">
        {node.path === BRAIN_MEMORIES && (
          <button type="button" className="tree-icon-button" title="Open user_memories.md" aria-label="Open user_memories.md" onClick={stopThen(() => handlers.openMemories(node, depth))}>
            <FileIcon />
          </button>
        )}
        {node.path === BRAIN_SKILLS && (
          <button type="button" className="tree-icon-button" title="Add workspace skill" aria-label="Add workspace skill" onClick={stopThen(() => handlers.addSkill(node, depth))}>
            <PlusChatIcon />
          </button>
        )}
        {node.path === BRAIN_ROOT && databaseShown !== null && (
          <button
            type="button"
            className="tree-icon-button"
            title={databaseShown ? 'Hide WorkspaceBrain database' : 'Show WorkspaceBrain database'}
            aria-label={databaseShown ? 'Hide WorkspaceBrain database' : 'Show WorkspaceBrain database'}
            onClick={stopThen(handlers.toggleDatabase)}
          >
            <EyeIcon off={databaseShown} />
          </button>
        )}
        {whiteboard && (
          <button type="button" className="tree-icon-button" title="Delete whiteboard" aria-label={`Delete whiteboard ${node.name}`} onClick={stopThen(() => handlers.deleteWhiteboard(node))}>
            <CloseIcon />
          </button>
        )}
        {!special && !whiteboard && (
          <button
            type="button"
            className={`tree-icon-button tree-add-chat${chip ? ' tree-add-chat-on' : ''}${hidden ? ' tree-add-chat-dim' : ''}`}
            title={hidden ? 'Hidden from agent' : 'Add to chat'}
            aria-label={hidden ? `Add ${node.name} to chat (hidden from the agent)` : `Add ${node.name} to chat`}
            aria-disabled={hidden || undefined}
            onClick={stopThen(() => {
              if (!hidden) handlers.addChip(node.path);
            })}
          >
            <PlusChatIcon />
          </button>
        )}
        {!folder && !whiteboard && (
          <span
            className={`tree-status${diffable ? ' tree-status-diff' : ''}`}
            title={diffable ? 'View diff' : undefined}
            role={diffable ? 'button' : undefined}
            tabIndex={diffable ? 0 : undefined}
            aria-label={diffable ? `View diff of ${node.name}` : undefined}
            onClick={diffable ? stopThen(() => handlers.viewDiff(node.path)) : undefined}
            onKeyDown={
              diffable
                ? (event) => {
                    if (event.key !== 'Enter' && event.key !== ' ') return;
                    event.preventDefault();
                    event.stopPropagation();
                    handlers.viewDiff(node.path);
                  }
                : undefined
            }
          >
            {letter && (author === 'human' ? <PersonIcon /> : <AgentIcon />)}
            <span className="tree-status-letter">{letter}</span>
          </span>
        )}
      </span>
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
