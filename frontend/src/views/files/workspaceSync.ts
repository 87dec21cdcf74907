// How the browser edition's workspace stands against the user's disk: which
// mode is open, whether its changes wait for a commit, and what the footer
// and the tree header offer for it.
import type { SyncStatus, WorkspaceState } from '../../workspace/types';

export interface WorkspaceSyncInput {
  /** A folder granted to the browser, worked on in its private copy. */
  browserFolder: boolean;
  /** A connected Remote Control tunnel to a folder on the user's machine. */
  tunnel: boolean;
  hasChanges: boolean;
  syncStatus: SyncStatus;
  /** Edits are approved on their own, and land on disk as they are made. */
  yolo: boolean;
}

/** The colour family of the sync dot. */
export type SyncTone = 'pending' | 'clean' | 'busy' | 'idle';

export interface WorkspaceFooterModel {
  mode: string;
  sync: string;
  tone: SyncTone;
  /** Offer "Commit": browser-folder changes wait for it. */
  canCommit: boolean;
  committing: boolean;
  /** Offer "Mark reviewed": a tunnel's changes are already on disk. */
  canMarkReviewed: boolean;
}

export const MARK_REVIEWED_CONFIRMATION = 'Mark changes as reviewed? Files stay on disk.';

export function workspaceSyncInput(state: WorkspaceState, yolo: boolean): WorkspaceSyncInput {
  return {
    browserFolder: Boolean(state.localRootHandle),
    tunnel: state.linkStatus === 'connected',
    hasChanges: Object.keys(state.changeMetaByPath).length > 0,
    syncStatus: state.syncStatus,
    yolo,
  };
}

/** True when the browser folder holds changes that only a commit brings to disk. */
export function hasUncommittedChanges(input: WorkspaceSyncInput): boolean {
  return input.browserFolder && input.hasChanges && !input.yolo;
}

function syncText(input: WorkspaceSyncInput): { sync: string; tone: SyncTone } {
  const { syncStatus } = input;
  if (syncStatus !== 'ready') return { sync: syncStatus, tone: syncStatus === 'idle' ? 'idle' : 'busy' };
  if (hasUncommittedChanges(input)) return { sync: 'uncommitted', tone: 'pending' };
  const live = input.tunnel || (input.browserFolder && input.yolo);
  if (input.hasChanges && live) return { sync: 'live changes', tone: 'pending' };
  return { sync: live ? 'live' : 'committed', tone: 'clean' };
}

function modeText(input: WorkspaceSyncInput): string {
  if (input.tunnel) return 'LOCAL CONNECTED';
  if (input.browserFolder) return `BROWSER MODE : ${input.yolo ? 'YOLO' : 'SAFE'}`;
  return 'NO WORKSPACE ACTIVE';
}

/** The footer's line, or null while there is nothing to tell. */
export function workspaceFooterModel(input: WorkspaceSyncInput): WorkspaceFooterModel | null {
  if (!input.hasChanges && input.syncStatus === 'ready' && !input.browserFolder) return null;
  return {
    mode: modeText(input),
    ...syncText(input),
    canCommit: hasUncommittedChanges(input),
    committing: input.syncStatus === 'committing',
    canMarkReviewed: input.tunnel && input.hasChanges,
  };
}
