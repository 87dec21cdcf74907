// The content lane of project find (desktop folders only): the lines of the
// files that hold the settled text, asked of the core's index once it is
// ready; a newer question or closing the dialog drops the older answer.
import { useEffect } from 'react';

import { findInFiles } from '../../../workspace/tools/findInFiles';
import type { IndexStatus } from '../../../workspace/types';
import { CONTENT_HITS_ASKED, contentHits, type ContentHit } from './findLanes';

export type ContentState = 'idle' | 'indexing' | 'need_query' | 'searching' | 'results' | 'empty';

function isAbort(error: unknown): boolean {
  return error instanceof DOMException ? error.name === 'AbortError' : (error as { name?: string } | null)?.name === 'AbortError';
}

export function useContentHits(
  open: boolean,
  contentLane: boolean,
  settled: string,
  indexStatus: IndexStatus,
  workspaceOpen: boolean,
  setHits: (hits: ContentHit[]) => void,
  setContentState: (state: ContentState) => void,
): void {
  useEffect(() => {
    if (!open || !contentLane) return undefined;
    const text = settled.trim();
    if (indexStatus !== 'ready') {
      setContentState('indexing');
      setHits([]);
      return undefined;
    }
    if (!text) {
      setContentState('need_query');
      setHits([]);
      return undefined;
    }
    const abort = new AbortController();
    setContentState('searching');
    findInFiles(text, CONTENT_HITS_ASKED, abort.signal)
      .then(
        (answer) => {
          if (abort.signal.aborted) return;
          const found = contentHits(answer);
          setHits(found);
          setContentState(found.length > 0 ? 'results' : 'empty');
        },
        (error) => {
          if (abort.signal.aborted || isAbort(error)) return;
          setHits([]);
          setContentState('empty');
        },
      );
    return () => abort.abort();
  }, [open, contentLane, settled, indexStatus, workspaceOpen]);
}
