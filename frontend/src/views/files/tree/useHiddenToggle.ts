// Hiding a path from the agent, or showing it again. Hiding says what the
// policy does not cover: the history git keeps of it.
import { useCallback, useState } from 'react';

import { isCoveredBy } from '../../../workspace/aiFilePolicy';
import { getWorkspaceSnapshot } from '../../../workspace/store';
import type { useWorkspaceActions } from '../../../workspace/WorkspaceProvider';
import { hiddenHistoryNotice } from './treeText';

export function useHiddenToggle(actions: ReturnType<typeof useWorkspaceActions>) {
  const [hiddenNotice, setHiddenNotice] = useState('');
  const toggleHidden = useCallback(
    (path: string) => {
      const hiding = !isCoveredBy(path, getWorkspaceSnapshot().aiFilePolicy.hiddenPaths);
      actions.toggleAiHiddenPath(path);
      setHiddenNotice(hiding ? hiddenHistoryNotice(path) : '');
    },
    [actions],
  );
  return { hiddenNotice, setHiddenNotice, toggleHidden };
}
