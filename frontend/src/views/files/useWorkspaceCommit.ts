// Committing the browser folder's working copy to the user's disk, for the
// buttons that offer it: the call and the failure it last ended in. Files
// changed on disk since their change was made here are named first, in the
// page's own question, and written over only when the user agrees.
import { useCallback, useRef, useState } from 'react';

import { failureText } from '../../core/bridge';
import { changedOnDiskPaths } from '../../workspace/changedOnDisk';
import { getWorkspaceSnapshot } from '../../workspace/store';
import { useWorkspaceActions } from '../../workspace/WorkspaceProvider';
import type { CommitQuestionRequest } from './CommitQuestion';

/** `question` is the commit's question while it waits for the user's answer; the caller shows it as `CommitQuestion`. */
export function useWorkspaceCommit(): { commit: () => void; error: string | null; question: CommitQuestionRequest | null } {
  const actions = useWorkspaceActions();
  const [error, setError] = useState<string | null>(null);
  const [question, setQuestion] = useState<CommitQuestionRequest | null>(null);
  const running = useRef(false);
  const commitReplacing = useCallback((replacing: readonly string[]) => {
    if (running.current) return;
    running.current = true;
    setError(null);
    actions
      .commitWorkspace({ replacingChangedOnDisk: [...replacing] })
      .catch((reason: unknown) => {
        console.warn('[workspace] Commit to disk failed:', reason);
        setError(failureText(reason, 'Commit to disk failed.'));
      })
      .finally(() => {
        running.current = false;
      });
  }, [actions]);
  const commit = useCallback(() => {
    if (running.current) return;
    const replacing = changedOnDiskPaths(getWorkspaceSnapshot());
    if (replacing.length === 0) {
      commitReplacing(replacing);
      return;
    }
    setQuestion({
      replacing,
      answer(yes) {
        setQuestion(null);
        if (yes) commitReplacing(replacing);
      },
    });
  }, [commitReplacing]);
  return { commit, error, question };
}
