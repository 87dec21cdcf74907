// What the file tree draws from the store: the display tree (ignored files
// and the database shown or not), its rows as far as they are expanded,
// whether the folder lists its database, the summary of its changes, and the
// paths the desk chat (the chat beside the tree) has attached.
import { useMemo } from 'react';

import { useDeskLane } from '../../../lanes/deskLane';
import type { WorkspaceState } from '../../../workspace/types';
import { changeGroups } from './changeGroups';
import { buildDisplayTree, listsDatabase, type WhiteboardEntry } from './displayTree';
import { flattenRows, type Expansion } from './flatRows';

export function useTreeRows({
  fileTree,
  whiteboards,
  showIgnored,
  showDatabase,
  expansion,
  changes,
  chatChips,
}: {
  fileTree: WorkspaceState['fileTree'];
  whiteboards: readonly WhiteboardEntry[];
  showIgnored: boolean;
  showDatabase: boolean;
  expansion: Expansion;
  changes: Parameters<typeof changeGroups>[0];
  chatChips: WorkspaceState['chatChips'];
}) {
  const displayTree = useMemo(
    () => buildDisplayTree(fileTree, whiteboards, { showIgnored, showDatabase }),
    [fileTree, whiteboards, showIgnored, showDatabase],
  );
  const databaseListed = useMemo(() => listsDatabase(fileTree), [fileTree]);
  const rows = useMemo(() => flattenRows(displayTree, expansion), [displayTree, expansion]);
  const summary = useMemo(() => changeGroups(changes), [changes]);
  const { deskChatId } = useDeskLane();
  const chips = useMemo(() => new Set(chatChips[deskChatId] ?? []), [chatChips, deskChatId]);
  return { displayTree, databaseListed, rows, summary, chips };
}
