// The window's list of Roduzazed jobs: the core's live snapshot laid over a shelf of the paused
// and finished jobs seen in this page session or kept by their coding threads (keptRuns.ts), sorted
// into running, held and past runs. One instance per page (`roduzazedJobStore`); views read it
// through `useRoduzazedJobs`.
import { useCallback, useMemo, useSyncExternalStore } from 'react';

import { isDesktopShell } from '../core/bridge';
import { createListenerSet } from '../core/listeners';
import { RODUZAZED_ORPHAN_PAUSED_EVENT, type RoduzazedOrphanPausedDetail } from '../chat/roduzazedOrphanRooms';
import { archiveBrainThread, deleteBrainThreads, loadBrainIndex, unarchiveBrainThread, type BrainIndex } from '../threads/brainCommands';
import { rootKey } from '../workspace/paths';
import { getWorkspaceSnapshot, subscribeWorkspace } from '../workspace/store';
import { isActiveJob, statusClass, type RoduzazedJob } from './jobRecord';
import { deletedStillHeld, mergeJobs, shelve } from './jobMerge';
import {
  cancelAllRoduzazedJobs,
  fetchRoduzazedSnapshot,
  readRoduzazedSnapshot,
  roduzazedSealExists,
  subscribeRoduzazedEvents,
  type RoduzazedEvent,
  type RoduzazedSnapshot,
} from './roduzazedCommands';
import { KEPT_RUNS_UNAVAILABLE, keptRunRecord, needsSealCheck, stampedJobsOf, unknownStampedJobs } from './keptRuns';

export const JOB_ID_NEEDED = 'job.id is required';
export const NO_CHAT_THREAD = 'This run has no chat thread.';

export interface RoduzazedJobsState {
  jobs: readonly RoduzazedJob[];
  runningCount: number;
  /** The first live snapshot has arrived. */
  ready: boolean;
}

/** What the store needs from the outside; the defaults talk to the core. */
export interface RoduzazedJobStoreDeps {
  fetchSnapshot(): Promise<RoduzazedSnapshot>;
  subscribeEvents(callback: (event: RoduzazedEvent) => void): () => void;
  archiveThread(threadId: string, ids: { roduzazedJobId: string; threadIdB: string | null }): Promise<unknown>;
  unarchiveThread(threadId: string, ids: { roduzazedJobId: string; threadIdB: string | null }): Promise<unknown>;
  deleteThreads(input: { threadIds: string[]; roduzazedJobId: string; threadIdB: string | null }): Promise<unknown>;
  cancelAll(): Promise<unknown>;
  /** The window's thread index, stamped coding threads included. */
  loadThreadIndex(): Promise<BrainIndex | null>;
  sealExists(jobId: string, projectFolder: string): Promise<boolean>;
  /** The window's workspace folder ('' when none) and its changes. */
  workspaceFolder(): string;
  subscribeFolder(listener: () => void): () => void;
  /** Tells the page that a paused job the core no longer holds was found again. */
  announcePausedRun(detail: RoduzazedOrphanPausedDetail): void;
  now(): number;
  warn(...args: unknown[]): void;
}

export class RoduzazedJobStore {
  private state: RoduzazedJobsState = { jobs: [], runningCount: 0, ready: false };
  private readonly listeners = createListenerSet((error) => this.deps.warn('[roduzazed] job list listener failed:', error));
  private readonly wakeListeners = new Set<(wake: unknown) => void>();
  private shelf = new Map<string, RoduzazedJob>();
  private live: RoduzazedJob[] = [];
  /** The ids of the core's last full job list, active or not. */
  private listed = new Set<string>();
  private deleted = new Set<string>();
  private pending: Promise<void> | null = null;
  private views = 0;
  private unsubscribeEvents: (() => void) | null = null;
  private unsubscribeFolder: (() => void) | null = null;
  /** The folders (as root keys) already searched for sealed runs in this page session. */
  private searchedFolders = new Set<string>();

  constructor(private readonly deps: RoduzazedJobStoreDeps) {}

  readonly get = (): RoduzazedJobsState => this.state;

  /** Adds a view; the first one starts hearing the core's job events (and refreshes). */
  readonly subscribe = (listener: () => void): (() => void) => {
    const remove = this.listeners.subscribe(listener);
    this.views += 1;
    if (this.views === 1) {
      this.unsubscribeEvents = this.deps.subscribeEvents((event) => this.receive(event));
      this.unsubscribeFolder = this.deps.subscribeFolder(() => void this.findKeptRuns());
      void this.refresh();
    }
    let removed = false;
    return () => {
      if (removed) return;
      removed = true;
      remove();
      this.views -= 1;
      if (this.views === 0) {
        this.unsubscribeEvents?.();
        this.unsubscribeEvents = null;
        this.unsubscribeFolder?.();
        this.unsubscribeFolder = null;
      }
    };
  };

  getJob(id: string): RoduzazedJob | null {
    return this.state.jobs.find((job) => job.id === id) ?? this.live.find((job) => job.id === id) ?? null;
  }

  /** The live Lite job that has taken over the chat `threadId`, if any. */
  liveLiteJobOf(threadId: string): RoduzazedJob | null {
    if (!threadId) return null;
    return this.live.find((job) => job.kind === 'lite' && statusClass(job) === 'live' && job.threadId === threadId) ?? null;
  }

  /** Hears the wakes the core reports (for the run view's truth roll). */
  onWake(listener: (wake: unknown) => void): () => void {
    this.wakeListeners.add(listener);
    return () => {
      this.wakeListeners.delete(listener);
    };
  }

  /** Asks the core for its snapshot, unless a request is already on its way (then that one). */
  refresh(): Promise<void> {
    if (this.pending) return this.pending;
    const request = this.deps
      .fetchSnapshot()
      .then(
        (snapshot) => {
          this.takeList(snapshot.jobs);
          this.state = { ...this.state, ready: true };
        },
        (error) => this.deps.warn('[roduzazed] live snapshot unavailable; last known shelf stands.', error),
      )
      .then(() => {
        this.pending = null;
        this.merge();
      })
      .then(() => this.findKeptRuns());
    this.pending = request;
    return request;
  }

  /**
   * Once per workspace folder, after the first snapshot: shelves the jobs the core's table no longer
   * holds, found through the folder's coding threads stamped with a job id, as the record their
   * threads keep (a paused one resumable while its seal is on disk).
   */
  async findKeptRuns(): Promise<void> {
    const folder = this.deps.workspaceFolder().trim();
    const key = rootKey(folder);
    if (!this.state.ready || !key || this.searchedFolders.has(key)) return;
    this.searchedFolders.add(key);
    try {
      const stamped = stampedJobsOf(await this.deps.loadThreadIndex());
      for (const job of stamped) {
        const known = new Set([...this.shelf.keys(), ...this.live.map((entry) => entry.id), ...this.listed]);
        if (unknownStampedJobs([job], known, this.deleted).length === 0) continue;
        const sealed = needsSealCheck(job) ? await this.deps.sealExists(job.jobId, folder) : false;
        if (this.shelf.has(job.jobId) || this.listed.has(job.jobId) || this.deleted.has(job.jobId)) continue;
        const record = keptRunRecord(job, folder, sealed);
        if (!record) continue;
        this.shelf = shelve(this.shelf, { job: record, sealGiven: true }, this.deleted, this.deps.now());
        this.merge();
        if (record.status === 'paused') {
          this.deps.announcePausedRun({ jobId: record.id, threadId: job.threadId, outcomeIntent: record.outcomeIntent, projectFolder: record.projectFolder });
        }
      }
    } catch (error) {
      this.deps.warn(KEPT_RUNS_UNAVAILABLE, error);
    }
  }

  async cancelAll(): Promise<void> {
    try {
      await this.deps.cancelAll();
    } finally {
      await this.refresh();
    }
  }

  async archiveJob(jobId: string): Promise<void> {
    const job = this.jobWithThread(jobId);
    await this.deps.archiveThread(job.threadId as string, { roduzazedJobId: job.id, threadIdB: job.threadIdB });
    await this.refresh();
  }

  async unarchiveJob(jobId: string): Promise<void> {
    const job = this.jobWithThread(jobId);
    await this.deps.unarchiveThread(job.threadId as string, { roduzazedJobId: job.id, threadIdB: job.threadIdB });
    await this.refresh();
  }

  /** Deletes the job's coding threads, then hides the job for the rest of this page session. */
  async deleteJob(jobId: string): Promise<void> {
    const id = (jobId ?? '').trim();
    if (!id) throw new Error(JOB_ID_NEEDED);
    const job = this.getJob(id);
    const threadIds = [job?.threadId, job?.threadIdB].filter((value): value is string => Boolean(value));
    if (threadIds.length > 0) {
      await this.deps.deleteThreads({ threadIds: Array.from(new Set(threadIds)), roduzazedJobId: id, threadIdB: job?.threadIdB ?? null });
    }
    this.deleted.add(id);
    this.shelf.delete(id);
    this.live = this.live.filter((entry) => entry.id !== id);
    this.merge();
  }

  private jobWithThread(jobId: string): RoduzazedJob {
    const id = (jobId ?? '').trim();
    if (!id) throw new Error(JOB_ID_NEEDED);
    const job = this.getJob(id);
    if (!job?.threadId) throw new Error(NO_CHAT_THREAD);
    return job;
  }

  private receive(event: RoduzazedEvent): void {
    if ('changed' in event) {
      const payload = event.changed;
      if (payload) {
        this.takeList(readRoduzazedSnapshot(payload).jobs);
        this.merge();
      }
    } else if ('wake' in event && event.wake) {
      for (const listener of Array.from(this.wakeListeners)) {
        try {
          listener(event.wake);
        } catch (error) {
          this.deps.warn('[roduzazed] wake listener failed:', error);
        }
      }
    }
    void this.refresh();
  }

  /** A full list from the core: its paused and settled jobs go to the shelf (each entry carries its seal flag), its active ones are live. */
  private takeList(jobs: readonly RoduzazedJob[]): void {
    const now = this.deps.now();
    for (const job of jobs) {
      if (statusClass(job) === 'live') continue;
      this.shelf = shelve(this.shelf, { job, sealGiven: true }, this.deleted, now);
    }
    this.live = jobs.filter(isActiveJob);
    this.listed = new Set(jobs.map((job) => job.id));
  }

  private merge(): void {
    this.deleted = deletedStillHeld(this.deleted, [this.shelf.keys(), this.live.map((job) => job.id), this.listed]);
    const merged = mergeJobs(this.shelf, this.live, this.deleted);
    this.state = { jobs: merged.jobs, runningCount: merged.runningCount, ready: this.state.ready };
    this.listeners.tell();
  }
}

const defaultDeps: RoduzazedJobStoreDeps = {
  fetchSnapshot: fetchRoduzazedSnapshot,
  subscribeEvents: subscribeRoduzazedEvents,
  archiveThread: (threadId, ids) => archiveBrainThread(threadId, ids),
  unarchiveThread: (threadId, ids) => unarchiveBrainThread(threadId, ids),
  deleteThreads: (input) => deleteBrainThreads(input),
  cancelAll: cancelAllRoduzazedJobs,
  loadThreadIndex: loadBrainIndex,
  sealExists: roduzazedSealExists,
  workspaceFolder: () => {
    const desktop = getWorkspaceSnapshot().desktopWorkspace;
    return desktop?.active ? desktop.rootPath : '';
  },
  subscribeFolder: subscribeWorkspace,
  announcePausedRun: (detail) => window.dispatchEvent(new CustomEvent(RODUZAZED_ORPHAN_PAUSED_EVENT, { detail })),
  now: () => Date.now(),
  warn: (...args) => console.warn(...args),
};

export function createRoduzazedJobStore(deps: Partial<RoduzazedJobStoreDeps> = {}): RoduzazedJobStore {
  return new RoduzazedJobStore({ ...defaultDeps, ...deps });
}

/** The page's one job store. */
export const roduzazedJobStore = createRoduzazedJobStore();

export interface RoduzazedJobsView {
  jobs: readonly RoduzazedJob[];
  /** Live jobs (a Lite takeover of a chat among them). */
  runningJobs: readonly RoduzazedJob[];
  /** Paused jobs (a Lite takeover of a chat among them). */
  heldJobs: readonly RoduzazedJob[];
  /** Finished full and design jobs. */
  pastJobs: readonly RoduzazedJob[];
  runningCount: number;
  ready: boolean;
  refresh(): Promise<void>;
  cancelAll(): Promise<void>;
  archiveJob(jobId: string): Promise<void>;
  unarchiveJob(jobId: string): Promise<void>;
  deleteJob(jobId: string): Promise<void>;
  isDesktop: boolean;
}

/**
 * The job lists of a store split the way the surfaces show them. A Lite takeover of a chat (one a
 * composer or the command line handed over) is listed while it runs or is held; once over it lives
 * on in its chat only.
 */
export function jobGroups(jobs: readonly RoduzazedJob[]) {
  const full = jobs.filter((job) => job.kind !== 'lite');
  return {
    runningJobs: jobs.filter((job) => statusClass(job) === 'live'),
    heldJobs: jobs.filter((job) => statusClass(job) === 'paused'),
    pastJobs: full.filter((job) => !isActiveJob(job)),
  };
}

export function useRoduzazedJobs(store: RoduzazedJobStore = roduzazedJobStore): RoduzazedJobsView {
  const state = useSyncExternalStore(store.subscribe, store.get, store.get);
  const groups = useMemo(() => jobGroups(state.jobs), [state.jobs]);
  const refresh = useCallback(() => store.refresh(), [store]);
  const cancelAll = useCallback(() => store.cancelAll(), [store]);
  const archiveJob = useCallback((id: string) => store.archiveJob(id), [store]);
  const unarchiveJob = useCallback((id: string) => store.unarchiveJob(id), [store]);
  const deleteJob = useCallback((id: string) => store.deleteJob(id), [store]);
  return {
    jobs: state.jobs,
    ...groups,
    runningCount: state.runningCount,
    ready: state.ready,
    refresh,
    cancelAll,
    archiveJob,
    unarchiveJob,
    deleteJob,
    isDesktop: isDesktopShell(),
  };
}

/** The live Lite job that has taken over the chat `threadId` (null when none), kept current. */
export function useLiveLiteJob(threadId: string, store: RoduzazedJobStore = roduzazedJobStore): RoduzazedJob | null {
  const read = useCallback(() => store.liveLiteJobOf(threadId), [store, threadId]);
  return useSyncExternalStore(store.subscribe, read, read);
}
