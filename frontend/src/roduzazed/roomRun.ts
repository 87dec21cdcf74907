// What a side chat room that carries a Roduzazed job shows of its run: the job store's record
// when it holds the job (the core's word, kept current by its events), else what the room noted
// when it was seated. Every part of the room (header, rail tab, body) reads the run from here.
import type { RoomRunNote, RoomRunSource, RoomRunStatus } from '../chat/roomRuns';
import type { Room } from '../chat/roomsState';
import { statusClass, type RoduzazedJob, type RoduzazedStatusClass } from './jobRecord';
import { roduzazedJobStore, useRoduzazedJobs, type RoduzazedJobStore } from './jobStore';

export interface RoomRun {
  job: RoduzazedJob | null;
  kind: RoduzazedStatusClass;
  live: boolean;
  paused: boolean;
  settled: boolean;
  /** The goal the run works toward ('' when unknown). */
  goal: string;
}

export function roomRun(room: Pick<Room, 'roduzazedJobId' | 'roduzazedLive' | 'roduzazedPaused' | 'roduzazedOutcomeIntent'>, jobs: readonly RoduzazedJob[]): RoomRun {
  const job = room.roduzazedJobId ? (jobs.find((entry) => entry.id === room.roduzazedJobId) ?? null) : null;
  const kind: RoduzazedStatusClass = job ? statusClass(job) : room.roduzazedLive ? 'live' : room.roduzazedPaused ? 'paused' : 'settled';
  const goal = (job?.outcomeIntent || room.roduzazedOutcomeIntent || '').replace(/\s+/g, ' ').trim();
  return { job, kind, live: kind === 'live', paused: kind === 'paused', settled: kind === 'settled', goal };
}

export function useRoomRun(room: Room): RoomRun {
  const { jobs } = useRoduzazedJobs();
  return roomRun(room, jobs);
}

/** The title of a room's tab: a Roduzazed room names its goal, so two runs' tabs tell apart. */
export function roomTabTitle(room: Pick<Room, 'title' | 'roduzazedJobId'>, run: Pick<RoomRun, 'goal' | 'paused'>): string {
  const base = room.title || 'Side chat';
  const named = room.roduzazedJobId && run.goal ? `${base} · ${run.goal}` : base;
  return run.paused ? `${named} · paused` : named;
}

function roomStatusOf(job: RoduzazedJob): RoomRunStatus {
  const kind = statusClass(job);
  if (kind === 'live') return 'running';
  if (kind === 'paused') return 'paused';
  return job.status === 'failed' || job.status === 'blocked' ? job.status : 'done';
}

/** The full and design runs of the job list with a coding chat, as the side-chat rooms read them. */
export function roomRunNotes(jobs: readonly RoduzazedJob[]): RoomRunNote[] {
  return jobs
    .filter((job) => job.kind !== 'lite' && (job.threadId ?? '').trim() !== '')
    .map((job) => ({
      jobId: job.id,
      threadId: (job.threadId ?? '').trim(),
      threadIdB: (job.threadIdB ?? '').trim(),
      outcomeIntent: job.outcomeIntent,
      projectFolder: job.projectFolder,
      status: roomStatusOf(job),
      hasSeal: job.hasSeal,
    }));
}

/** The job store as the rooms' source of runs: one list per change of the store's jobs. */
export function roomRunSourceOf(store: RoduzazedJobStore): RoomRunSource {
  let seen: readonly RoduzazedJob[] | null = null;
  let notes: readonly RoomRunNote[] = [];
  return {
    subscribe: store.subscribe,
    runs() {
      const { jobs } = store.get();
      if (jobs !== seen) {
        seen = jobs;
        notes = roomRunNotes(jobs);
      }
      return notes;
    },
  };
}

export const roomRunSource: RoomRunSource = roomRunSourceOf(roduzazedJobStore);
