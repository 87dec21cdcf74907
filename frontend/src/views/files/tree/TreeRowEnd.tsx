// The end of a tree row: the WorkspaceBrain folders' own buttons, deleting a
// whiteboard, adding the path to the chat, and a file's change status (which
// opens its diff when the file was modified or added).
import { AgentIcon, CloseIcon, EyeIcon, FileIcon, PersonIcon, PlusChatIcon } from '../icons';
import { BRAIN_MEMORIES, BRAIN_ROOT, BRAIN_SKILLS, type DisplayNode } from './displayTree';
import { stopThen } from './treeRowEvents';
import type { TreeHandlers } from './treeRowTypes';

export interface TreeRowEndProps {
  node: DisplayNode;
  depth: number;
  folder: boolean;
  whiteboard: boolean;
  special: boolean;
  chip: boolean;
  hidden: boolean;
  databaseShown: boolean | null;
  diffable: boolean;
  letter: string;
  author: string | null;
  handlers: TreeHandlers;
}

export function TreeRowEnd({ node, depth, folder, whiteboard, special, chip, hidden, databaseShown, diffable, letter, author, handlers }: TreeRowEndProps) {
  return (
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
  );
}
