// The rows of the tree in view, each placed at its offset in the virtualised
// list.
import type { VirtualItem } from '@tanstack/react-virtual';

import { isCoveredBy } from '../../../workspace/aiFilePolicy';
import type { AiFilePolicy } from '../../../workspace/types';
import { BRAIN_ROOT } from './displayTree';
import { isExpanded, type Expansion, type TreeRow } from './flatRows';
import { TreeRowView, type TreeHandlers } from './TreeRowView';

export function TreeRowList({
  totalSize,
  items,
  rows,
  expansion,
  selection,
  openFile,
  renaming,
  chips,
  policy,
  databaseListed,
  showDatabase,
  handlers,
}: {
  totalSize: number;
  items: VirtualItem[];
  rows: TreeRow[];
  expansion: Expansion;
  selection: ReadonlySet<string>;
  openFile: string | null;
  renaming: string;
  chips: ReadonlySet<string>;
  policy: AiFilePolicy;
  databaseListed: boolean;
  showDatabase: boolean;
  handlers: TreeHandlers;
}) {
  return (
    <div className="tree-rows" style={{ height: totalSize }}>
      {items.map((item) => {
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
  );
}
