// The Roduzazed runs the rooms know beside what each room noted when it was seated: the window's
// job list, handed in by the page (the rooms do not reach the job store themselves). A room whose
// chat is a run's coding chat carries that run by whatever road it was opened (a run list, the
// rail, a reload, a restart), and a noted run follows its job as it pauses, resumes and ends.
import { useSyncExternalStore } from 'react';

import type { RoduzazedRoomInfo } from './roomsState';

/** A run's state as a room keeps it. */
export type RoomRunStatus = 'running' | 'paused' | 'done' | 'failed' | 'blocked';

/** A full or design run of the job list, as the rooms read it. */
export interface RoomRunNote {
  jobId: string;
  /** The run's first coding chat. */
  threadId: string;
  threadIdB: string;
  outcomeIntent: string;
  projectFolder: string;
  status: RoomRunStatus;
  hasSeal: boolean;
}

/** The job list as the page gives it: the same list until it changes. */
export interface RoomRunSource {
  subscribe(listener: () => void): () => void;
  runs(): readonly RoomRunNote[];
}

const NO_RUNS: readonly RoomRunNote[] = [];
const noRuns = () => NO_RUNS;
const quiet = () => () => {};

/** The runs of the source while the rooms are on; none otherwise. */
export function useRoomRuns(on: boolean, source: RoomRunSource | undefined): readonly RoomRunNote[] {
  const live = on && source !== undefined;
  return useSyncExternalStore(live ? source.subscribe : quiet, live ? source.runs : noRuns, noRuns);
}

const SETTLED = new Set(['done', 'failed', 'blocked', 'cancelled', 'released']);

/**
 * What a room carries of a run: its own note kept current by the run of the same job (a settled
 * note is never made live again), else the run whose first coding chat the room shows.
 */
export function roomRunInfo(id: string, noted: RoduzazedRoomInfo | undefined, runs: readonly RoomRunNote[]): RoduzazedRoomInfo | undefined {
  if (noted) {
    const run = runs.find((entry) => entry.jobId === noted.jobId);
    if (!run || run.status === noted.status) return noted;
    if (SETTLED.has(noted.status) && run.status === 'running') return noted;
    return { ...noted, status: run.status, hasSeal: noted.hasSeal || run.hasSeal };
  }
  const run = runs.find((entry) => entry.threadId === id);
  if (!run) return undefined;
  return {
    jobId: run.jobId,
    threadIdB: run.threadIdB,
    outcomeIntent: run.outcomeIntent,
    projectFolder: run.projectFolder,
    status: run.status,
    hasSeal: run.hasSeal,
  };
}
