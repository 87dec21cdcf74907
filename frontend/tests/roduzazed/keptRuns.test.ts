import { afterEach, describe, expect, it, vi } from 'vitest';

import { RODUZAZED_ORPHAN_PAUSED_EVENT } from '../../src/chat/roduzazedOrphanRooms';
import { isResumableJob } from '../../src/roduzazed/jobRecord';
import { createRoduzazedJobStore, jobGroups, type RoduzazedJobStore } from '../../src/roduzazed/jobStore';
import { INTERRUPTED_BLOCKER, KEPT_RUNS_UNAVAILABLE, stampedJobsOf, unknownStampedJobs } from '../../src/roduzazed/keptRuns';
import type { BrainIndex, ListedThread } from '../../src/threads/brainCommands';
import { installScriptedShell, settle, type ScriptedShell } from '../support/scriptedShell';
import { coreJob, coreTable, type JobEntryFields } from '../support/roduzazedTable';

type Entry = Record<string, unknown>;
const FOLDER = '/home/user/project';

/** A thread as the core's index lists it: a chat, or with `jobId` a coding thread of that job. */
const listed = (id: string, title: string, createdAt: string | null, more: Partial<ListedThread> = {}): ListedThread => ({
  id,
  title,
  summary: '',
  status: 'active',
  model: null,
  createdAt,
  updatedAt: createdAt,
  turnCount: 0,
  ...more,
});
const thread = (id: string, jobId: string, title: string, createdAt: string | null): ListedThread => listed(id, title, createdAt, { roduzazedJobId: jobId });
/** The index of a folder whose chats are `threads` and whose job coding threads are `coding`. */
const index = (threads: readonly ListedThread[], coding: readonly ListedThread[] = []): BrainIndex => ({
  threads,
  tabThreadMap: {},
  project: null,
  roduzazedThreads: coding,
});

describe('the stamped jobs of a thread index', () => {
  const cases: { name: string; threads: ListedThread[]; want: ReturnType<typeof stampedJobsOf> }[] = [
    {
      name: 'the thread titled "Roduzazed" is thread A even when created later',
      threads: [thread('b', 'j1', 'Coding B', '2026-12-20T10:00:00Z'), thread('a', 'j1', 'Roduzazed', '2026-12-20T10:00:05Z')],
      want: [{ jobId: 'j1', threadId: 'a', threadIdB: 'b', startedAtMs: Date.parse('2026-12-20T10:00:05Z'), kept: null }],
    },
    {
      name: 'without that title the earliest created is thread A; an unknown date counts as latest',
      threads: [thread('x', 'j2', 'One', null), thread('z', 'j2', 'Two', '2026-12-20T09:00:01Z'), thread('y', 'j2', 'Three', '2026-12-20T09:00:00Z')],
      want: [{ jobId: 'j2', threadId: 'y', threadIdB: 'z', startedAtMs: Date.parse('2026-12-20T09:00:00Z'), kept: null }],
    },
    {
      name: 'a lone thread has no thread B; unstamped and id-less threads and one listed twice are left out',
      threads: [
        listed('plain', 'Chat', '2026-12-20T08:00:00Z'),
        thread('', 'j9', 'Roduzazed', null),
        null as unknown as ListedThread,
        thread('m', 'j3', 'Roduzazed', '2026-12-20T08:00:00Z'),
        thread('m', 'j3', 'Roduzazed', '2026-12-20T08:00:00Z'),
      ],
      want: [{ jobId: 'j3', threadId: 'm', threadIdB: null, startedAtMs: Date.parse('2026-12-20T08:00:00Z'), kept: null }],
    },
    {
      name: 'two jobs stay apart, in the order first listed',
      threads: [thread('k2', 'k', 'Roduzazed', null), thread('p1', 'p', 'Roduzazed', null), thread('k1', 'k', 'B', null)],
      want: [
        { jobId: 'k', threadId: 'k2', threadIdB: 'k1', startedAtMs: 0, kept: null },
        { jobId: 'p', threadId: 'p1', threadIdB: null, startedAtMs: 0, kept: null },
      ],
    },
  ];
  it.each(cases)('$name', ({ threads, want }) => {
    expect(stampedJobsOf(index(threads))).toEqual(want);
  });

  it('reads the coding threads the index keeps apart from its chats', () => {
    const answer = index([listed('chat', 'Chat', null)], [thread('a', 'j1', 'Roduzazed', null), thread('b', 'j1', 'B', null)]);
    expect(stampedJobsOf(answer)).toEqual([{ jobId: 'j1', threadId: 'a', threadIdB: 'b', startedAtMs: 0, kept: null }]);
  });

  it('reads a job only where the index writes it, never from a metadata it does not list', () => {
    const stamped = { ...listed('m', 'Roduzazed', null), metadata: { roduzazedJobId: 'j3', roduzazedRun: { id: 'j3', status: 'done' } } };
    expect(stampedJobsOf(index([], [stamped as ListedThread]))).toEqual([]);
  });

  it.each([null, {}, { threads: 'no' }, []])('reads no jobs from %j', (answer) => {
    expect(stampedJobsOf(answer as unknown as BrainIndex | null)).toEqual([]);
  });

  it('skips the jobs the store knows and the ones the user deleted', () => {
    const jobs = stampedJobsOf(index([thread('a', 'known', 'Roduzazed', null), thread('b', 'gone', 'Roduzazed', null), thread('c', 'new', 'Roduzazed', null)]));
    expect(unknownStampedJobs(jobs, new Set(['known']), new Set(['gone'])).map((job) => job.jobId)).toEqual(['new']);
  });
});

let shell: ScriptedShell | null = null;
let stops: (() => void)[] = [];

afterEach(() => {
  for (const stop of stops) stop();
  stops = [];
  shell?.uninstall();
  shell = null;
  vi.restoreAllMocks();
});

/** A store on a scripted core whose thread index holds `threads` and whose seals are `sealed`. */
async function storeAfterRestart(input: { threads: ListedThread[]; sealed: string[]; listed?: JobEntryFields[]; index?: () => unknown; folder?: string }) {
  shell = installScriptedShell({
    vantor_roduzazed_snapshot: () => coreTable(input.listed ?? []),
    vantor_desktop_brain_load_index: input.index ?? (() => index([], input.threads)),
    vantor_roduzazed_seal_exists: (args) => input.sealed.includes(String((args.request as Entry).jobId)),
    vantor_roduzazed_resume_job: (args) => ({ jobId: (args.request as Entry).jobId }),
  });
  const warn = vi.fn();
  const heard: unknown[] = [];
  const hear = (event: Event) => heard.push((event as CustomEvent).detail);
  window.addEventListener(RODUZAZED_ORPHAN_PAUSED_EVENT, hear);
  stops.push(() => window.removeEventListener(RODUZAZED_ORPHAN_PAUSED_EVENT, hear));
  let folder = input.folder ?? FOLDER;
  const folderListeners = new Set<() => void>();
  const store: RoduzazedJobStore = createRoduzazedJobStore({
    now: () => 5_000,
    warn,
    workspaceFolder: () => folder,
    subscribeFolder: (listener) => {
      folderListeners.add(listener);
      return () => folderListeners.delete(listener);
    },
  });
  stops.push(store.subscribe(() => {}));
  await settle();
  await settle();
  const openFolder = async (next: string) => {
    folder = next;
    for (const listener of Array.from(folderListeners)) listener();
    await settle();
    await settle();
  };
  return { store, shell, warn, heard, openFolder };
}

const calls = (name: string) => (shell?.calls ?? []).filter((call) => call.cmd === name);

describe('the runs found again through their coding threads', () => {
  it('holds a stamped job whose seal exists, resumable, and leaves out one whose seal is gone', async () => {
    const { store, heard } = await storeAfterRestart({
      threads: [
        thread('a1', 'sealed', 'Roduzazed', '2026-12-20T10:00:00Z'),
        thread('b1', 'sealed', 'Coding B', '2026-12-20T10:00:01Z'),
        thread('a2', 'unsealed', 'Roduzazed', '2026-12-20T10:00:00Z'),
      ],
      sealed: ['sealed'],
    });
    const held = jobGroups(store.get().jobs).heldJobs;
    expect(held.map((job) => job.id)).toEqual(['sealed']);
    expect(held[0]).toMatchObject({
      status: 'paused',
      pauseReason: 'disconnect',
      summary: 'Paused. Quorvex disconnected.',
      hasSeal: true,
      threadId: 'a1',
      threadIdB: 'b1',
      projectFolder: FOLDER,
      kind: 'full',
      startedAtMs: Date.parse('2026-12-20T10:00:00Z'),
      outcomeIntent: '',
    });
    expect(isResumableJob(held[0])).toBe(true);
    expect(store.getJob('unsealed')).toBeNull();
    expect(heard).toEqual([{ jobId: 'sealed', threadId: 'a1', outcomeIntent: '', projectFolder: FOLDER }]);
    expect(calls('vantor_roduzazed_seal_exists').map((call) => call.args)).toEqual([
      { request: { jobId: 'sealed', projectFolder: FOLDER } },
      { request: { jobId: 'unsealed', projectFolder: FOLDER } },
    ]);
  });

  /** A coding thread of the job keeping the record the core wrote as the job last changed. */
  const keeping = (id: string, title: string, run: JobEntryFields): ListedThread =>
    listed(id, title, '2026-12-20T10:00:00Z', { roduzazedJobId: String(run.id), roduzazedRun: coreJob({ kind: 'full', threadId: id, projectFolder: FOLDER, ...run }) });
  const keptCases: { name: string; run: JobEntryFields; sealed: boolean; want: Entry | null; asksSeal: boolean; announced: boolean }[] = [
    {
      name: 'a finished run comes back with its goal and summary, without asking for a seal',
      run: { id: 'done', status: 'done', outcomeIntent: 'Set the total to 2.', summary: 'The total is 2.', startedAtMs: 1000, finishedAtMs: 2000 },
      sealed: false,
      want: { status: 'done', outcomeIntent: 'Set the total to 2.', summary: 'The total is 2.', finishedAtMs: 2000, hasSeal: false },
      asksSeal: false,
      announced: false,
    },
    {
      name: 'a run the user paused stays paused by the user, resumable with its seal',
      run: { id: 'held', status: 'paused', outcomeIntent: 'Rename the shop.', summary: 'Paused by you.', pauseReason: 'user', hasSeal: true },
      sealed: true,
      want: { status: 'paused', outcomeIntent: 'Rename the shop.', summary: 'Paused by you.', pauseReason: 'user', hasSeal: true },
      asksSeal: true,
      announced: true,
    },
    {
      name: 'a run still running when the app went away, sealed on the way out, is paused by the disconnect',
      run: { id: 'cut', status: 'running', outcomeIntent: 'Add a page.', liveActor: 'coding' },
      sealed: true,
      want: { status: 'paused', outcomeIntent: 'Add a page.', summary: 'Paused. Quorvex disconnected.', pauseReason: 'disconnect', hasSeal: true, liveActor: null },
      asksSeal: true,
      announced: true,
    },
    {
      name: 'a run cut off without a seal is a failed run that can be continued',
      run: { id: 'lost', status: 'running', outcomeIntent: 'Add a page.' },
      sealed: false,
      want: { status: 'failed', outcomeIntent: 'Add a page.', blocker: INTERRUPTED_BLOCKER, hasSeal: false },
      asksSeal: true,
      announced: false,
    },
  ];
  it.each(keptCases)('$name', async ({ run, sealed, want, asksSeal, announced }) => {
    const id = String(run.id);
    const { store, heard } = await storeAfterRestart({ threads: [keeping(`${id}-a`, 'Roduzazed', run)], sealed: sealed ? [id] : [] });
    expect(store.getJob(id)).toMatchObject({ ...want, threadId: `${id}-a`, projectFolder: FOLDER });
    expect(calls('vantor_roduzazed_seal_exists')).toHaveLength(asksSeal ? 1 : 0);
    expect(heard.length).toBe(announced ? 1 : 0);
    if (announced) expect(heard[0]).toMatchObject({ jobId: id, outcomeIntent: run.outcomeIntent });
  });

  it('reads the record of either thread, and ignores a record of another job', () => {
    const other = listed('b', 'Coding B', null, { roduzazedJobId: 'j1', roduzazedRun: coreJob({ id: 'j1', status: 'done', outcomeIntent: 'Ship it.' }) });
    const stray = listed('a', 'Roduzazed', null, { roduzazedJobId: 'j1', roduzazedRun: coreJob({ id: 'another', status: 'done' }) });
    const [job] = stampedJobsOf(index([], [stray, other]));
    expect(job).toMatchObject({ jobId: 'j1', threadId: 'a', threadIdB: 'b' });
    expect(job.kept).toMatchObject({ id: 'j1', status: 'done', outcomeIntent: 'Ship it.' });
  });

  it('asks nothing about a job the core still lists, and keeps the core record', async () => {
    const { store } = await storeAfterRestart({
      threads: [thread('a1', 'j1', 'Roduzazed', null)],
      sealed: ['j1'],
      listed: [{ id: 'j1', status: 'done', summary: 'Shipped.', threadId: 'a1' }],
    });
    expect(calls('vantor_roduzazed_seal_exists')).toEqual([]);
    expect(store.getJob('j1')).toMatchObject({ status: 'done', summary: 'Shipped.' });
  });

  it('searches a folder once per page session, and a newly opened folder once too', async () => {
    const { store, openFolder } = await storeAfterRestart({ threads: [thread('a1', 'j1', 'Roduzazed', null)], sealed: ['j1'] });
    await store.refresh();
    await store.refresh();
    expect(calls('vantor_desktop_brain_load_index')).toHaveLength(1);
    await openFolder('/home/user/other');
    expect(calls('vantor_desktop_brain_load_index')).toHaveLength(2);
    await openFolder('/home/user/project/');
    expect(calls('vantor_desktop_brain_load_index')).toHaveLength(2);
  });

  it('searches nothing without a workspace folder', async () => {
    await storeAfterRestart({ threads: [thread('a1', 'j1', 'Roduzazed', null)], sealed: ['j1'], folder: '' });
    expect(calls('vantor_desktop_brain_load_index')).toEqual([]);
  });

  it('leaves the shelf as it was when the thread index fails', async () => {
    const { store, warn, heard } = await storeAfterRestart({
      threads: [],
      sealed: ['j1'],
      listed: [{ id: 'held', status: 'paused', threadId: 't' }],
      index: () => Promise.reject('brain store closed'),
    });
    expect(store.get().jobs.map((job) => job.id)).toEqual(['held']);
    expect(heard).toEqual([]);
    expect(warn).toHaveBeenCalledWith(KEPT_RUNS_UNAVAILABLE, 'brain store closed');
  });
});
