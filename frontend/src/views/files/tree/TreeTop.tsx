// The top of the file tree: the panel of the folder's changes (while it is
// open and there are some), the header with its toggles, and the notices.
import type { ComponentProps, Dispatch, MouseEvent, SetStateAction } from 'react';

import { ChangesPanel } from './ChangesPanel';
import type { changeGroups } from './changeGroups';
import { TreeHeader, type TreeHeaderProps } from './TreeHeader';
import { TreeNotices } from './TreeNotices';

export function TreeTop({
  summary,
  canMarkReviewed,
  changesOpen,
  setChangesOpen,
  showIgnored,
  setShowIgnored,
  onMouseDown,
  commitToDisk,
  notices,
}: {
  summary: ReturnType<typeof changeGroups>;
  canMarkReviewed: boolean;
  changesOpen: boolean;
  setChangesOpen: Dispatch<SetStateAction<boolean>>;
  showIgnored: boolean;
  setShowIgnored: Dispatch<SetStateAction<boolean>>;
  onMouseDown: (event: MouseEvent<HTMLElement>) => void;
  commitToDisk: TreeHeaderProps['commitToDisk'];
  notices: ComponentProps<typeof TreeNotices>;
}) {
  return (
    <>
      {changesOpen && summary.groups.length > 0 && <ChangesPanel groups={summary.groups} canMarkReviewed={canMarkReviewed} onClose={() => setChangesOpen(false)} />}
      <TreeHeader
        showIgnored={showIgnored}
        onToggleIgnored={() => setShowIgnored((on) => !on)}
        changedCount={summary.groups.length}
        totals={summary.totals}
        changesOpen={changesOpen}
        onToggleChanges={() => setChangesOpen((open) => !open)}
        onMouseDown={onMouseDown}
        commitToDisk={commitToDisk}
      />
      <TreeNotices {...notices} />
    </>
  );
}
