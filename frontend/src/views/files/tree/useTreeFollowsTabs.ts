// The tree follows the file tabs: the last file shown in a tab is selected, the folders on its
// path open, and it and those folders are marked while its tab stays open.
import { useEffect, useState } from 'react';

import { useWorkspaceSelector } from '../../../workspace/store';
import { withPathOpen, type Expansion } from './flatRows';

/** The file the tree marks as open in a tab, or null. */
export function useTreeFollowsTabs(
  setSelection: (selection: ReadonlySet<string>) => void,
  setAnchor: (path: string | null) => void,
  setExpansion: (change: (e: Expansion) => Expansion) => void,
): string | null {
  const { activeTabPath, openPaths } = useWorkspaceSelector((s) => ({ activeTabPath: s.activeTabPath, openPaths: s.openTabs.map((tab) => tab.path).join('\n') }));
  const [lastShown, setLastShown] = useState<string | null>(null);
  useEffect(() => {
    if (activeTabPath === null) return;
    setLastShown(activeTabPath);
    setSelection(new Set([activeTabPath]));
    setAnchor(activeTabPath);
    setExpansion((current) => withPathOpen(current, activeTabPath));
  }, [activeTabPath]);
  return lastShown !== null && openPaths.split('\n').includes(lastShown) ? lastShown : null;
}
