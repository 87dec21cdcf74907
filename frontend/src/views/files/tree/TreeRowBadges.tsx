// The marks after a tree row's name: left out of the workspace, shown to or
// hidden from the agent, AI edits blocked, changed on disk.
import { CHANGED_ON_DISK } from '../../../workspace/changedOnDisk';
import { EyeIcon, LockIcon, WarnIcon } from '../icons';
import type { DisplayNode } from './displayTree';
import { stopThen } from './treeRowEvents';
import type { TreeHandlers } from './treeRowTypes';

export const IGNORED_FOLDER = 'Ignored: left out of the workspace, so the agent does not see this folder';

export function TreeRowBadges({
  node,
  ignored,
  instruction,
  hidden,
  editBlocked,
  changedOnDisk,
  handlers,
}: {
  node: DisplayNode;
  ignored: boolean;
  instruction: boolean;
  hidden: boolean;
  editBlocked: boolean;
  changedOnDisk: boolean;
  handlers: TreeHandlers;
}) {
  return (
    <>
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
    </>
  );
}
