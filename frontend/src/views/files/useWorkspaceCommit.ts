// Committing the browser folder's working copy to the user's disk, for the
// buttons that offer it: the call and the failure it last ended in. Files
// changed on disk since their change was made here are named first, and
// written over only when the user agrees.
import { useCallback, useRef, useState } from 'react';

import { failureText } from '../../core/bridge';
import { changedOnDiskPaths, commitReplacesQuestion } from '../../workspace/changedOnDisk';
import { getWorkspaceSnapshot } from '../../workspace/store';
import { useWorkspaceActions } from '../../workspace/WorkspaceProvider';

export function useWorkspaceCommit(): { commit: () => void; error: string | null } {
  const actions = useWorkspaceActions();
  const [error, setError] = useState<string | null>(null);
  const running = useRef(false);
  const commit = useCallback(() => {
    if (running.current) return;
    const replacing = changedOnDiskPaths(getWorkspaceSnapshot());
    if (replacing.length > 0 && !window.confirm(commitReplacesQuestion(replacing))) return;
    running.current = true;
    setError(null);
    actions
      .commitWorkspace({ replacingChangedOnDisk: replacing })
      .catch((reason: unknown) => {
        console.warn('[workspace] Commit to disk failed:', reason);
        setError(failureText(reason, 'Commit to disk failed.'));
      })
      .finally(() => {
        running.current = false;
      });
  }, [actions]);
  return { commit, error };
}
