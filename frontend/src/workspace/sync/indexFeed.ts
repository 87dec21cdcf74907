// The index's side of the workspace sync: its status and progress, coalesced
// to one change a frame, and the symbol index's drops of moved and deleted files.
import { readWorkspaceIndexProgress } from '../../core/pageRecords.generated';
import { symbolIndex } from '../../symbols/indexManager';
import { getWorkspaceSnapshot, type WorkspaceUpdate } from '../store';
import { isIgnoredPath } from './pathRules';
import { text, type SyncFrames } from './syncFrames';

const SYMBOL_INDEX_PARALLEL = 3;

export interface IndexFeed {
  /** Takes a changed path to the symbol index. */
  queueSymbols(change: Record<string, unknown>): void;
  /** Takes a count the core reports while it indexes the folder ("vantor://workspace-index-progress"). */
  onIndexProgress(payload: unknown): void;
}

export function createIndexFeed(frames: SyncFrames, setWorkspaceState: (update: WorkspaceUpdate) => void): IndexFeed {
  const { frame } = frames;

  // ---- index status, coalesced to one change per frame ----
  let appliedIndexStatus: string | null = null;
  let wantedIndexStatus: 'indexing' | 'ready' | null = null;
  let indexFrame = false;
  const setIndexStatus = (status: 'indexing' | 'ready') => {
    wantedIndexStatus = status;
    if (indexFrame) return;
    indexFrame = true;
    frame(() => {
      indexFrame = false;
      if (wantedIndexStatus && wantedIndexStatus !== appliedIndexStatus) {
        appliedIndexStatus = wantedIndexStatus;
        setWorkspaceState({ indexSource: 'native', indexStatus: wantedIndexStatus });
      }
    });
  };

  // ---- the symbol-index queue ----
  const symbolQueue = new Map<string, Record<string, unknown>>();
  let symbolFrame = false;
  const drainSymbols = () => {
    symbolFrame = false;
    let started = 0;
    for (const [path, change] of Array.from(symbolQueue.entries())) {
      if (started >= SYMBOL_INDEX_PARALLEL) break;
      symbolQueue.delete(path);
      dropFromSymbolIndex(path, change);
      started += 1;
    }
    if (symbolQueue.size > 0) requestSymbols();
    else setIndexStatus('ready');
  };
  const requestSymbols = () => {
    if (symbolFrame) return;
    symbolFrame = true;
    frame(drainSymbols);
  };
  const queueSymbols = (change: Record<string, unknown>) => {
    const path = text(change.newPath) || text(change.path) || '';
    if (!path || isIgnoredPath(path)) return;
    symbolQueue.set(path, change);
    setIndexStatus('indexing');
    requestSymbols();
  };

  // The core reports the count after every file it indexes (tens of thousands in a large
  // folder); the store takes the latest count once a frame, so the window is not re-rendered
  // once per file while the index is built.
  let wantedProgress: { current: number; total: number } | null = null;
  let statusAtProgress: string | undefined;
  const flushProgress = () => {
    const progress = wantedProgress;
    wantedProgress = null;
    // The index may have answered (ready or failed) between the count and this frame: that stands.
    if (!progress || getWorkspaceSnapshot().indexStatus !== statusAtProgress) return;
    setWorkspaceState({ indexSource: 'native', indexStatus: 'indexing', indexProgress: progress });
  };
  const onIndexProgress = (payload: unknown) => {
    const progress = readWorkspaceIndexProgress(payload);
    if (!frames.isLive() || !progress) return;
    const { current, total } = progress;
    if (total <= 0) return;
    if (wantedProgress === null) {
      statusAtProgress = getWorkspaceSnapshot().indexStatus;
      frame(flushProgress);
    }
    wantedProgress = { current, total };
  };

  return { queueSymbols, onIndexProgress };
}

/** A moved file leaves the symbol index under its old and its new path, a deleted one under its path. */
function dropFromSymbolIndex(path: string, change: Record<string, unknown>): void {
  const oldPath = text(change.oldPath) ?? '';
  if (oldPath && oldPath !== path) symbolIndex.applyDelta({ filePath: path, oldPath, symbols: [] });
  else if (change.action === 'unlink' || change.action === 'unlinkDir') symbolIndex.applyDelta({ filePath: path, symbols: [] });
}
