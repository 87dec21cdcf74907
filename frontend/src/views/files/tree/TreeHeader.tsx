// The tree's header: the column name, find in project, the switch for
// ignored files and the chip of the workspace's changes.
import type { MouseEvent } from 'react';

import { EyeIcon, SearchIcon } from '../icons';

export interface TreeHeaderProps {
  showIgnored: boolean;
  onToggleIgnored(): void;
  changedCount: number;
  totals: { added: number; removed: number };
  changesOpen: boolean;
  onToggleChanges(): void;
  onMouseDown(event: MouseEvent<HTMLDivElement>): void;
}

export function TreeHeader({ showIgnored, onToggleIgnored, changedCount, totals, changesOpen, onToggleChanges, onMouseDown }: TreeHeaderProps) {
  return (
    <div className="tree-header" onMouseDown={onMouseDown}>
      <span className="tree-header-label">Name</span>
      <button type="button" className="tree-icon-button" title="Find in project" onClick={() => window.dispatchEvent(new CustomEvent('vantor:project-find-open'))}>
        <SearchIcon />
      </button>
      <button type="button" className="tree-icon-button" title={showIgnored ? 'Hide ignored files' : 'Show ignored files'} aria-pressed={showIgnored} onClick={onToggleIgnored}>
        <EyeIcon off={!showIgnored} />
      </button>
      <span className="tree-header-end">
        {changedCount > 0 && (
          <button
            type="button"
            className="changes-chip"
            data-testid="changes-chip"
            title={changesOpen ? 'Hide workspace changes' : 'Show workspace changes'}
            onClick={onToggleChanges}
          >
            {changedCount} Changed <span className="stat-added">+{totals.added}</span> <span className="stat-removed">-{totals.removed}</span>
          </button>
        )}
      </span>
    </div>
  );
}
