import { afterEach, describe, expect, it, vi } from 'vitest';

import { normaliseRoduzazedJob, type RoduzazedJob } from '../../src/roduzazed/jobRecord';
import { shelve } from '../../src/roduzazed/jobMerge';
import { createRoduzazedJobStore, type RoduzazedJobStore } from '../../src/roduzazed/jobStore';
import { coreJob, coreReport, coreTable, coreWake, type JobEntryFields } from '../support/roduzazedTable';
import { installScriptedShell, settle, type ScriptedShell } from '../support/scriptedShell';

const CHANGED = 'vantor://roduzazed-changed';

let shell: ScriptedShell | null = null;
let stopViews: (() => void)[] = [];

afterEach(() => {
  for (const stop of stopViews) stop();
  stopViews = [];
  shell?.uninstall();
  shell = null;
  vi.restoreAllMocks();
});

type Entry = Record<string, unknown>;

/** A store on a scripted core whose snapshot answers `listing()`; one view subscribed. */
async function storeOn(listing: () => Entry[]): Promise<{ store: RoduzazedJobStore; shell: ScriptedShell; renders: () => number }> {
  shell = installScriptedShell({
    vantor_roduzazed_snapshot: () => coreTable(listing()),
    vantor_desktop_brain_delete_threads: () => null,
    vantor_desktop_brain_archive_thread: () => null,
    vantor_desktop_brain_unarchive_thread: () => null,
    vantor_roduzazed_cancel: () => 2,
  });
  const store = createRoduzazedJobStore({ now: () => 5_000 });
  let renders = 0;
  stopViews.push(store.subscribe(() => (renders += 1)));
  await settle();
  return { store, shell, renders: () => renders };
}

const ids = (store: RoduzazedJobStore) => store.get().jobs.map((job) => job.id);
const byId = (store: RoduzazedJobStore, id: string) => store.get().jobs.find((job) => job.id === id);

describe('the job list', () => {
  it('sorts running, held, live Lite and past runs into that order', async () => {
    const { store } = await storeOn(() => [
      { id: 'done-old', status: 'done', startedAtMs: 10, finishedAtMs: 20 },
      { id: 'run-old', status: 'running', startedAtMs: 100 },
      { id: 'lite-live', status: 'running', kind: 'lite', startedAtMs: 900 },
      { id: 'held-new', status: 'paused', startedAtMs: 700, threadId: 't' },
      { id: 'run-new', status: 'cancelling', startedAtMs: 800, kind: 'design' },
      { id: 'failed-new', status: 'failed', startedAtMs: 30, finishedAtMs: 600 },
      { id: 'held-old', status: 'paused', startedAtMs: 50 },
      { id: 'blocked-mid', status: 'blocked', startedAtMs: 300 },
      { id: 'lite-done', status: 'done', kind: 'lite', startedAtMs: 990, finishedAtMs: 995 },
    ]);
    expect(ids(store)).toEqual(['run-new', 'run-old', 'held-new', 'held-old', 'lite-live', 'failed-new', 'blocked-mid', 'done-old']);
    expect(store.get().runningCount).toBe(2);
    expect(store.get().ready).toBe(true);
    expect(store.liveLiteJobOf('')).toBeNull();
  });

  it('finds the live Lite job of a chat', async () => {
    const { store } = await storeOn(() => [
      { id: 'lite-a', status: 'running', kind: 'lite', threadId: 'chat-a' },
      { id: 'lite-b', status: 'paused', kind: 'lite', threadId: 'chat-b' },
    ]);
    expect(store.liveLiteJobOf('chat-a')?.id).toBe('lite-a');
    expect(store.liveLiteJobOf('chat-b')).toBeNull();
    expect(store.getJob('lite-b')?.status).toBe('paused');
  });

  it('keeps a settled record over a live one that arrives later', async () => {
    let listing: Entry[] = [];
    const { store, shell } = await storeOn(() => listing);
    shell.emit(CHANGED, coreTable([{ id: 'j1', status: 'done', summary: 'Shipped.', startedAtMs: 1 }]));
    await settle();
    listing = [{ id: 'j1', status: 'running', startedAtMs: 1 }];
    await store.refresh();
    expect(byId(store, 'j1')).toMatchObject({ status: 'done', summary: 'Shipped.' });
    expect(store.get().runningCount).toBe(0);
  });

  it('lays a live record over a held one, keeping its threads, pulse and the larger usage', async () => {
    let listing: Entry[] = [
      { id: 'j1', status: 'paused', threadId: 't-a', threadIdB: 't-b', diskPulse: { edited: 2 }, usage: { totalTokens: 900 }, startedAtMs: 1 },
    ];
    const { store } = await storeOn(() => listing);
    listing = [{ id: 'j1', status: 'running', threadId: 't-a2', usage: { totalTokens: 100 }, startedAtMs: 1 }];
    await store.refresh();
    expect(byId(store, 'j1')).toMatchObject({
      status: 'running',
      threadId: 't-a2',
      threadIdB: 't-b',
      diskPulse: { edited: 2, hasActivity: true },
      usage: { totalTokens: 900 },
    });
  });

  it('hides a deleted job while the core still lists it and forgets the id once it is gone', async () => {
    let listing: Entry[] = [
      { id: 'j1', status: 'done', threadId: 't-a', threadIdB: 't-b' },
      { id: 'j2', status: 'paused', threadId: 't-c' },
    ];
    const { store, shell } = await storeOn(() => listing);
    await store.deleteJob('j1');
    await store.deleteJob('j2');
    const deletes = shell.calls.filter((c) => c.cmd === 'vantor_desktop_brain_delete_threads').map((c) => c.args.args);
    expect(deletes).toEqual([
      { threadIds: ['t-a', 't-b'], roduzazedJobId: 'j1', threadIdB: 't-b' },
      { threadIds: ['t-c'], roduzazedJobId: 'j2' },
    ]);
    expect(ids(store)).toEqual([]);

    await store.refresh();
    shell.emit(CHANGED, coreTable(listing));
    await settle();
    expect(ids(store)).toEqual([]);

    listing = [];
    await store.refresh();
    // The ids are forgotten: a job of the same id shown again later is listed.
    listing = [{ id: 'j1', status: 'done' }];
    await store.refresh();
    expect(ids(store)).toEqual(['j1']);
  });

  it('asks for one snapshot at a time', async () => {
    const { store, shell } = await storeOn(() => []);
    let answer: (value: unknown) => void = () => {};
    shell.handle('vantor_roduzazed_snapshot', () => new Promise((resolve) => (answer = resolve)));
    const first = store.refresh();
    const second = store.refresh();
    expect(second).toBe(first);
    await settle();
    expect(shell.calls.filter((c) => c.cmd === 'vantor_roduzazed_snapshot')).toHaveLength(2);
    answer(coreTable([{ id: 'j1', status: 'running' }], 1));
    await first;
    expect(ids(store)).toEqual(['j1']);
    const third = store.refresh();
    expect(third).not.toBe(first);
    await settle();
    answer({ runningCount: 0, jobs: [] });
    await third;
  });

  it('keeps the last known list when a snapshot fails', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const { store, shell } = await storeOn(() => [{ id: 'j1', status: 'running' }, { id: 'j2', status: 'done' }]);
    shell.handle('vantor_roduzazed_snapshot', () => Promise.reject('core busy'));
    await store.refresh();
    expect(ids(store)).toEqual(['j1', 'j2']);
    expect(warn).toHaveBeenCalledWith('[roduzazed] live snapshot unavailable; last known shelf stands.', 'core busy');
  });

  it('is not ready before the first snapshot arrives, nor after one that failed', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    shell = installScriptedShell({ vantor_roduzazed_snapshot: () => Promise.reject('no') });
    const store = createRoduzazedJobStore();
    expect(store.get().ready).toBe(false);
    await store.refresh();
    expect(store.get().ready).toBe(false);
    shell.handle('vantor_roduzazed_snapshot', () => ({ runningCount: 0, jobs: [] }));
    await store.refresh();
    expect(store.get().ready).toBe(true);
  });

  it('hears the core while a view is subscribed, and refreshes on each event', async () => {
    let listing: Entry[] = [];
    const { store, shell } = await storeOn(() => listing);
    const wakes: unknown[] = [];
    store.onWake((wake) => wakes.push(wake));
    const events = ['vantor://roduzazed-changed', 'vantor://roduzazed-finished', 'vantor://roduzazed-paused', 'vantor://roduzazed-wake'];
    expect(events.map((name) => shell.listenerCount(name))).toEqual([1, 1, 1, 1]);

    const snapshots = () => shell.calls.filter((c) => c.cmd === 'vantor_roduzazed_snapshot').length;
    for (const [name, payload] of [
      ['vantor://roduzazed-finished', coreReport({ jobId: 'j1', status: 'done' })],
      ['vantor://roduzazed-paused', coreReport({ kind: 'codingRoduzazedPaused', jobId: 'j1', status: 'paused' })],
      ['vantor://roduzazed-wake', coreWake({ jobId: 'j1', wakeId: 'w1' })],
    ] as const) {
      const before = snapshots();
      listing = [{ id: 'j1', status: name.endsWith('paused') ? 'paused' : 'done' }];
      shell.emit(name, payload);
      await settle();
      expect(snapshots()).toBe(before + 1);
    }
    expect(wakes).toEqual([coreWake({ jobId: 'j1', wakeId: 'w1' })]);

    const second = store.subscribe(() => {});
    stopViews.forEach((stop) => stop());
    stopViews = [];
    expect(events.map((name) => shell.listenerCount(name))).toEqual([1, 1, 1, 1]);
    second();
    expect(events.map((name) => shell.listenerCount(name))).toEqual([0, 0, 0, 0]);
  });

  it('takes a changed list at once: paused and settled jobs to the shelf, active ones live', async () => {
    const { store, shell } = await storeOn(() => []);
    shell.handle('vantor_roduzazed_snapshot', () => new Promise(() => {}));
    shell.emit(
      CHANGED,
      coreTable(
        [
          { id: 'a', status: 'running', startedAtMs: 3 },
          { id: 'b', status: 'paused', startedAtMs: 2 },
          { id: 'c', status: 'cancelled', startedAtMs: 1 },
        ],
        1,
      ),
    );
    expect(store.get().jobs.map((job) => [job.id, job.status])).toEqual([
      ['a', 'running'],
      ['b', 'paused'],
      ['c', 'cancelled'],
    ]);
  });

  it('archives and restores through the coding thread with the job id and thread B', async () => {
    const { store, shell } = await storeOn(() => [
      { id: 'j1', status: 'done', threadId: 't-a', threadIdB: 't-b' },
      { id: 'j2', status: 'done' },
    ]);
    await store.archiveJob('j1');
    await store.unarchiveJob('j1');
    const calls = shell.calls.filter((c) => c.cmd.includes('archive_thread'));
    expect(calls.map((c) => [c.cmd, c.args.threadId, c.args.roduzazedJobId, c.args.threadIdB])).toEqual([
      ['vantor_desktop_brain_archive_thread', 't-a', 'j1', 't-b'],
      ['vantor_desktop_brain_unarchive_thread', 't-a', 'j1', 't-b'],
    ]);
    await expect(store.archiveJob('')).rejects.toThrow('job.id is required');
    await expect(store.archiveJob('j2')).rejects.toThrow('This run has no chat thread.');
    await expect(store.unarchiveJob('nope')).rejects.toThrow('This run has no chat thread.');
  });

  it('cancels every job and refreshes, also when the core refuses', async () => {
    const { store, shell } = await storeOn(() => []);
    const snapshots = () => shell.calls.filter((c) => c.cmd === 'vantor_roduzazed_snapshot').length;
    const before = snapshots();
    await store.cancelAll();
    shell.handle('vantor_roduzazed_cancel', () => Promise.reject('nope'));
    await expect(store.cancelAll()).rejects.toBe('nope');
    expect(snapshots()).toBe(before + 2);
  });
});

describe('putting a job on the shelf', () => {
  const rec = (fields: JobEntryFields) => normaliseRoduzazedJob(coreJob({ id: 'j1', ...fields })) as RoduzazedJob;
  const shelfWith = (raw: JobEntryFields) => new Map([['j1', rec(raw)]]);
  const none = new Set<string>();

  it.each([
    ['a live record', {}, { status: 'running' }, true, undefined],
    ['a Lite record', {}, { status: 'done', kind: 'lite' }, true, undefined],
    ['a paused record over a settled one', { status: 'done', summary: 'Done.' }, { status: 'paused' }, true, 'done'],
    ['a settled record over a paused one', { status: 'paused' }, { status: 'failed' }, true, 'failed'],
    ['a settled record over a settled one', { status: 'done' }, { status: 'blocked' }, true, 'blocked'],
  ])('%s', (_name, old, next, seal, wantStatus) => {
    const shelf = Object.keys(old).length ? shelfWith(old) : new Map<string, RoduzazedJob>();
    const after = shelve(shelf, { job: rec(next), sealGiven: seal }, none, 9);
    expect(after.get('j1')?.status).toBe(wantStatus);
  });

  it('fills the empty fields of the new record from the old one', () => {
    const old = shelfWith({
      status: 'paused',
      outcomeIntent: 'goal',
      projectFolder: '/w',
      threadId: 't-a',
      threadIdB: 't-b',
      pauseReason: 'user',
      startedAtMs: 100,
      hasSeal: true,
      diskPulse: { edited: 1 },
      usage: { totalTokens: 500 },
    });
    const after = shelve(old, { job: rec({ status: 'done', usage: { totalTokens: 50 } }), sealGiven: false }, none, 9).get('j1');
    expect(after).toMatchObject({
      status: 'done',
      outcomeIntent: 'goal',
      projectFolder: '/w',
      threadId: 't-a',
      threadIdB: 't-b',
      pauseReason: 'user',
      startedAtMs: 100,
      finishedAtMs: 9,
      hasSeal: true,
      diskPulse: { edited: 1 },
      usage: { totalTokens: 500 },
    });
    const sealed = shelve(old, { job: rec({ status: 'done', hasSeal: false, diskPulse: { created: 3 } }), sealGiven: true }, none, 9).get('j1');
    expect(sealed).toMatchObject({ hasSeal: false, diskPulse: { created: 3, edited: 0 } });
  });

  it('never shelves a deleted job', () => {
    expect(shelve(new Map(), { job: rec({ status: 'done' }), sealGiven: true }, new Set(['j1']), 9).size).toBe(0);
  });
});
