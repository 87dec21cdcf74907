import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';

import type { FloatExisting } from '../../src/chat/sideChatRooms';
import { createRoduzazedJobStore, useLiveLiteJob, useRoduzazedJobs, type RoduzazedJobsView, type RoduzazedJobStore } from '../../src/roduzazed/jobStore';
import { useRoduzazedRunOpenPrompt, type RunRooms } from '../../src/roduzazed/runActions';
import { resetRoduzazedSidebarForTests, SIDEBAR_DISMISSED_KEY, useRoduzazedSidebarOpen } from '../../src/roduzazed/sidebarOpen';
import { promptRoduzazedRunOpen } from '../../src/roduzazed/windowEvents';
import { coreTable, type JobEntryFields } from '../support/roduzazedTable';
import { installScriptedShell, settle, type ScriptedShell } from '../support/scriptedShell';
import { testRoot } from '../support/testRoot';

let shell: ScriptedShell | null = null;
let view: RoduzazedJobsView | null = null;
let open: boolean | null = null;

const page = testRoot({
  after: () => {
    view = null;
    open = null;
  },
});

beforeEach(() => {
  window.sessionStorage.clear();
  resetRoduzazedSidebarForTests();
});

afterEach(() => {
  shell?.uninstall();
  shell = null;
});

function Jobs({ store }: { store: RoduzazedJobStore }) {
  view = useRoduzazedJobs(store);
  open = useRoduzazedSidebarOpen(store);
  return null;
}

let listing: JobEntryFields[] = [];
function coreWithJobs() {
  shell = installScriptedShell({ vantor_roduzazed_snapshot: () => coreTable(listing) });
  return shell;
}

describe('useRoduzazedJobs', () => {
  it('splits the jobs into running, held and past runs, a chat takeover among the running and held only', async () => {
    listing = [
      { id: 'r', status: 'running', startedAtMs: 3 },
      { id: 'h', status: 'paused', startedAtMs: 2 },
      { id: 'l', status: 'running', kind: 'lite', startedAtMs: 9 },
      { id: 'lh', status: 'paused', kind: 'lite', startedAtMs: 8 },
      { id: 'lp', status: 'done', kind: 'lite', startedAtMs: 7, finishedAtMs: 8 },
      { id: 'p', status: 'failed', startedAtMs: 1, finishedAtMs: 2 },
    ];
    coreWithJobs();
    const store = createRoduzazedJobStore();
    act(() => page.root.render(<Jobs store={store} />));
    expect(view!.ready).toBe(false);
    await act(() => settle());
    expect(view!.ready).toBe(true);
    expect(view!.isDesktop).toBe(true);
    // A finished takeover lives on in its chat only.
    expect(view!.jobs.map((job) => job.id)).toEqual(['r', 'h', 'l', 'lh', 'p']);
    expect([view!.runningJobs, view!.heldJobs, view!.pastJobs].map((jobs) => jobs.map((job) => job.id))).toEqual([['r', 'l'], ['h', 'lh'], ['p']]);
    expect(view!.runningCount).toBe(1);

    act(() => shell!.emit('vantor://roduzazed-changed', coreTable([{ id: 'r', status: 'done', startedAtMs: 3, finishedAtMs: 4 }])));
    await act(() => settle());
    // The core's next snapshot still lists the job as running: the settled record stands.
    expect(view!.pastJobs.map((job) => job.id)).toEqual(['r', 'p']);
    expect(view!.heldJobs.map((job) => job.id)).toEqual(['h', 'lh']);
    expect(view!.runningCount).toBe(0);
  });

  it('stops hearing the core when the last view goes', async () => {
    listing = [];
    coreWithJobs();
    const store = createRoduzazedJobStore();
    act(() => page.root.render(<Jobs store={store} />));
    await act(() => settle());
    expect(shell!.listenerCount('vantor://roduzazed-changed')).toBe(1);
    act(() => page.root.render(<></>));
    expect(shell!.listenerCount('vantor://roduzazed-changed')).toBe(0);
  });
});

describe('useLiveLiteJob', () => {
  let lite: string | null | undefined;
  function Chat({ store, threadId }: { store: RoduzazedJobStore; threadId: string }) {
    lite = useLiveLiteJob(threadId, store)?.id ?? null;
    return null;
  }

  it('follows the chat’s live Lite job as it starts and ends', async () => {
    listing = [{ id: 'L1', status: 'running', kind: 'lite', threadId: 'chat-b' }];
    coreWithJobs();
    const store = createRoduzazedJobStore();
    act(() => page.root.render(<Chat store={store} threadId="chat-a" />));
    await act(() => settle());
    expect(lite).toBeNull();
    listing = [{ id: 'L2', status: 'running', kind: 'lite', threadId: 'chat-a' }];
    await act(() => store.refresh());
    expect(lite).toBe('L2');
    act(() => shell!.emit('vantor://roduzazed-changed', coreTable([{ id: 'L2', status: 'done', kind: 'lite', threadId: 'chat-a' }])));
    expect(lite).toBeNull();
  });
});

describe('useRoduzazedSidebarOpen', () => {
  it('stays closed after a dismissal until a job runs or is held', async () => {
    window.sessionStorage.setItem(SIDEBAR_DISMISSED_KEY, '1');
    listing = [{ id: 'p', status: 'done' }];
    coreWithJobs();
    const store = createRoduzazedJobStore();
    act(() => page.root.render(<Jobs store={store} />));
    await act(() => settle());
    expect(open).toBe(false);
    listing = [{ id: 'h', status: 'paused' }];
    await act(() => store.refresh());
    expect(open).toBe(true);
  });

  it('opens at the first look of a page load without a dismissal', async () => {
    listing = [];
    coreWithJobs();
    act(() => page.root.render(<Jobs store={createRoduzazedJobStore()} />));
    expect(open).toBe(true);
  });

  // Every value the flag had in a render, from the page's first: the first frame draws the panel
  // as it stays, and only a job that starts running or is held opens a closed one later.
  it.each([
    ['no dismissal, no jobs: open from the first render', false, [], [true]],
    ['no dismissal, a running and a past job: open from the first render', false, [{ id: 'r', status: 'running' }, { id: 'p', status: 'done' }], [true]],
    ['a dismissal, past jobs only: closed throughout', true, [{ id: 'p', status: 'done' }], [false]],
    ['a dismissal, a held job in the first list: closed, then open', true, [{ id: 'h', status: 'paused' }], [false, true]],
  ])('%s', async (_name, dismissed, jobs, want) => {
    if (dismissed) window.sessionStorage.setItem(SIDEBAR_DISMISSED_KEY, '1');
    listing = jobs;
    coreWithJobs();
    const store = createRoduzazedJobStore();
    const seen: boolean[] = [];
    function Watch() {
      const now = useRoduzazedSidebarOpen(store);
      if (seen.at(-1) !== now) seen.push(now);
      return null;
    }
    act(() => page.root.render(<Watch />));
    await act(() => settle());
    await act(() => store.refresh());
    expect(store.get().ready).toBe(true);
    expect(seen).toEqual(want);
  });
});

describe('useRoduzazedRunOpenPrompt', () => {
  function Opener({ rooms }: { rooms: RunRooms }) {
    useRoduzazedRunOpenPrompt(rooms);
    return null;
  }

  it('opens the prompted run in a side chat, once per window listener', async () => {
    const floated: FloatExisting[] = [];
    const rooms: RunRooms = {
      isSideRoomOpen: () => false,
      focusSideChat: () => {},
      floatExistingChat: async (input) => {
        floated.push(input);
        return input.threadId;
      },
    };
    act(() => page.root.render(<Opener rooms={rooms} />));
    const job = { id: 'j1', threadId: 't-a', threadIdB: 't-b', projectFolder: '/w', status: 'running', blocker: null, summary: '', outcomeIntent: 'g' };
    await act(async () => {
      promptRoduzazedRunOpen(job, { clientX: 4, clientY: 5 });
      await settle();
    });
    expect(floated).toEqual([{ threadId: 't-a', folder: '/w', focus: true, roduzazedJobId: 'j1', roduzazedStatus: 'running', roduzazedThreadIdB: 't-b' }]);
    act(() => page.root.render(<></>));
    promptRoduzazedRunOpen(job);
    await settle();
    expect(floated).toHaveLength(1);
  });
});
