// The tree's header: the column name, find in project, the switch for
// ignored files, the chip of the workspace's changes and, for a browser
// folder with changes waiting, the commit to disk.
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
  /** Offered while a browser folder holds uncommitted changes. */
  commitToDisk?: { committing: boolean; error: string | null; onCommit(): void } | null;
}

export function TreeHeader({
  showIgnored,
  onToggleIgnored,
  changedCount,
  totals,
  changesOpen,
  onToggleChanges,
  onMouseDown,
  commitToDisk = null,
}: TreeHeaderProps) {
  return (
    <div className="tree-header" onMouseDown={onMouseDown}>
      <span className="tree-header-label">Name</span>
      <button type="button" className="tree-icon-button" title="Find in project" aria-label="Find in project" onClick={() => window.dispatchEvent(new CustomEvent('vantor:project-find-open'))}>
        <SearchIcon />
      </button>
      <button type="button" className="tree-icon-button" title={showIgnored ? 'Hide ignored files' : 'Show ignored files'} aria-label="Show ignored files" aria-pressed={showIgnored} onClick={onToggleIgnored}>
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
        {commitToDisk && (
          <button
            type="button"
            className="chrome-button commit-to-disk"
            title="Commit browser workspace changes to disk"
            disabled={commitToDisk.committing}
            onClick={commitToDisk.onCommit}
          >
            Commit to Disk
          </button>
        )}
        {commitToDisk?.error && (
          <span className="commit-to-disk-error" role="alert" title={commitToDisk.error}>
            {commitToDisk.error}
          </span>
        )}
      </span>
    </div>
  );
}
