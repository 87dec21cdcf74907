import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { FloatExisting } from '../../src/chat/sideChatRooms';
import { normaliseRoduzazedJob, type RoduzazedJob } from '../../src/roduzazed/jobRecord';
import {
  continueRoduzazedGoal,
  copyRoduzazedTask,
  createRunOpenPromptHandler,
  openRoduzazedRun,
  pauseRoduzazedRun,
  resumeRoduzazedRun,
  type RunFinishCard,
  type RunRooms,
} from '../../src/roduzazed/runActions';
import {
  isRoduzazedSidebarOpen,
  noteRoduzazedActiveJobs,
  onRoduzazedSidebarOpenedByUser,
  resetRoduzazedSidebarForTests,
  SIDEBAR_DISMISSED_KEY,
  toggleRoduzazedSidebar,
} from '../../src/roduzazed/sidebarOpen';
import { RODUZAZED_LOCK_EVENT, SCROLL_TO_RODUZAZED_SESSION_EVENT } from '../../src/roduzazed/windowEvents';
import { installScriptedShell, type ScriptedShell } from '../support/scriptedShell';
import { coreJob, type JobEntryFields } from '../support/roduzazedTable';

let shell: ScriptedShell | null = null;
let log: string[] = [];
let stopListening: (() => void)[] = [];

function hear(name: string, into: unknown[]) {
  const listener = (event: Event) => {
    into.push((event as CustomEvent).detail);
    log.push(name);
  };
  window.addEventListener(name, listener);
  stopListening.push(() => window.removeEventListener(name, listener));
}

beforeEach(() => {
  log = [];
  window.sessionStorage.clear();
  resetRoduzazedSidebarForTests();
});

afterEach(() => {
  for (const stop of stopListening) stop();
  stopListening = [];
  shell?.uninstall();
  shell = null;
  vi.restoreAllMocks();
});

/** Side-chat rooms that record what the run actions ask of them. */
function rooms(open: string[] = []) {
  const floated: FloatExisting[] = [];
  const focused: string[] = [];
  const value: RunRooms = {
    isSideRoomOpen: (id) => open.includes(id),
    focusSideChat: (id) => {
      focused.push(id);
      log.push(`focus ${id}`);
    },
    floatExistingChat: async (input) => {
      floated.push(input);
      log.push(`float ${input.threadId}`);
      return input.threadId;
    },
  };
  return { value, floated, focused };
}

function job(raw: JobEntryFields): RoduzazedJob {
  const record = normaliseRoduzazedJob(coreJob({ threadId: 't-a', threadIdB: 't-b', projectFolder: '/w', outcomeIntent: 'ship it', status: 'paused', ...raw, id: raw.id || 'j1' }));
  return raw.id === '' ? { ...(record as RoduzazedJob), id: '' } : (record as RoduzazedJob);
}

const LLM = { apiKey: 'k', model: 'm', provider: 'openrouter' };

function core() {
  shell = installScriptedShell({
    vantor_roduzazed_resume_job: (args) => {
      log.push('resume');
      return { jobId: (args.request as { jobId: string }).jobId };
    },
    vantor_roduzazed_start: () => {
      log.push('start');
      return { jobId: 'j2', threadId: 'n-a', threadIdB: 'n-b' };
    },
    vantor_roduzazed_pause_job: () => 1,
  });
  return shell;
}

describe('resume', () => {
  it.each([
    ['a job id first', { id: '' }, LLM, undefined, 'This Roduzazed run has no job id to resume.'],
    ['then a folder', { projectFolder: '', threadId: null }, LLM, undefined, 'Open the run’s workspace folder before resuming.'],
    ['then a coding thread', { threadId: null, status: 'done' }, {}, '/w', 'This paused run has no coding thread to resume.'],
    ['then a model', { status: 'done' }, { apiKey: 'k' }, undefined, 'Choose a model before starting Roduzazed.'],
    ['an endpoint for a compatible provider', { status: 'done' }, { model: 'm', provider: 'openai-compatible' }, undefined, 'Connect an OpenAI-compatible endpoint before starting Roduzazed.'],
    ['a key for OpenRouter', { status: 'done' }, { model: 'm' }, undefined, 'Connect an OpenRouter key and choose a model.'],
    ['and last a paused status', { status: 'done' }, LLM, undefined, 'Only paused Roduzazed runs can resume.'],
  ])('checks %s', async (_name, raw, llm, folder, message) => {
    core();
    const room = rooms();
    await expect(resumeRoduzazedRun(job(raw), { rooms: room.value, llm, folder })).rejects.toThrow(message);
    expect(shell!.calls).toEqual([]);
    expect(room.floated).toEqual([]);
  });

  it('an endpoint alone passes the provider check', async () => {
    core();
    const room = rooms();
    await expect(resumeRoduzazedRun(job({}), { rooms: room.value, llm: { model: 'm', endpoint: 'http://127.0.0.1:9/v1' } })).resolves.toMatchObject({ ok: true });
  });

  it('opens the run as paused, resumes it, then locks its chats and opens the sidebar', async () => {
    core();
    const locks: unknown[] = [];
    hear(RODUZAZED_LOCK_EVENT, locks);
    const room = rooms();
    const result = await resumeRoduzazedRun(job({ projectFolder: '' }), { rooms: room.value, llm: LLM, folder: '/open' });
    expect(result).toEqual({ ok: true, jobId: 'j1', threadId: 't-a', folder: '/open', outcomeIntent: 'ship it' });
    expect(room.floated).toEqual([{ threadId: 't-a', folder: '/open', focus: true, roduzazedJobId: 'j1', roduzazedStatus: 'paused', roduzazedThreadIdB: 't-b' }]);
    expect(log.filter((entry) => !entry.startsWith('vantor:scroll'))).toEqual(['float t-a', 'resume', RODUZAZED_LOCK_EVENT]);
    expect(locks).toEqual([{ locked: true, jobId: 'j1', threadId: 't-a', outcomeIntent: 'ship it', projectFolder: '/open', status: 'running', runOwner: 'vantor_host' }]);
    expect(shell!.calls[0].args).toEqual({ request: { jobId: 'j1', projectFolder: '/open', threadId: 't-a', apiKey: 'k', model: 'm', provider: 'openrouter' } });
    expect(isRoduzazedSidebarOpen()).toBe(true);
  });

  it('resumes a Lite job in place: no side chat, no lock, no sidebar', async () => {
    // The user closed the sidebar: a Lite job's resume leaves it closed.
    window.sessionStorage.setItem(SIDEBAR_DISMISSED_KEY, '1');
    core();
    const locks: unknown[] = [];
    hear(RODUZAZED_LOCK_EVENT, locks);
    const room = rooms();
    await resumeRoduzazedRun(job({ kind: 'lite' }), { rooms: room.value, llm: LLM });
    expect(room.floated).toEqual([]);
    expect(locks).toEqual([]);
    expect(log).toEqual(['resume']);
    expect(isRoduzazedSidebarOpen()).toBe(false);
    expect(window.sessionStorage.getItem(SIDEBAR_DISMISSED_KEY)).toBe('1');
  });
});

describe('continue', () => {
  it.each([
    ['an outcome first', { outcomeIntent: '', projectFolder: '' }, {}, 'This Roduzazed run has no outcome to continue.'],
    ['then a folder', { projectFolder: '' }, {}, 'Open the run’s workspace folder before continuing.'],
    ['then the provider', { status: 'done' }, { apiKey: 'k' }, 'Choose a model before starting Roduzazed.'],
  ])('checks %s', async (_name, raw, llm, message) => {
    core();
    await expect(continueRoduzazedGoal(job(raw), { llm })).rejects.toThrow(message);
    expect(shell!.calls).toEqual([]);
  });

  it('starts a new job on the goal with empty notes, locks its chats and opens the sidebar', async () => {
    core();
    const locks: unknown[] = [];
    hear(RODUZAZED_LOCK_EVENT, locks);
    const started = await continueRoduzazedGoal(job({ status: 'done', outcomeIntent: 'old goal' }), { llm: LLM, outcome: ' new goal ', folder: '/other' });
    expect(started).toMatchObject({ jobId: 'j2', threadId: 'n-a', threadIdB: 'n-b' });
    expect(shell!.calls[0].args).toEqual({
      request: { projectFolder: '/other', outcomeIntent: 'new goal', notesForCodingAgentSupervisor: '', apiKey: 'k', model: 'm', provider: 'openrouter', attached: [] },
    });
    expect(locks).toEqual([{ locked: true, jobId: 'j2', threadId: 'n-a', threadIdB: 'n-b', outcomeIntent: 'new goal', projectFolder: '/other', status: 'running', runOwner: 'vantor_host' }]);
    expect(isRoduzazedSidebarOpen()).toBe(true);
  });
});

describe('opening a run', () => {
  const scrollsOf = (later: number[]) => (_run: () => void, ms: number) => later.push(ms);

  it.each([
    ['running', true, false],
    ['paused', true, false],
    ['blocked', true, true],
    ['failed', false, true],
    ['done', false, false],
  ])('a %s run floats its chat (marked as a run: %s; finish card: %s)', async (status, marked, card) => {
    const room = rooms();
    const cards: RunFinishCard[] = [];
    const scrolls: unknown[] = [];
    hear(SCROLL_TO_RODUZAZED_SESSION_EVENT, scrolls);
    const later: number[] = [];
    await openRoduzazedRun(job({ status, blocker: status === 'blocked' ? 'needs a key' : null, summary: 'S.' }), {
      rooms: room.value,
      writeFinishCard: (c) => cards.push(c),
      later: scrollsOf(later),
    });
    const base = { threadId: 't-a', folder: '/w', focus: true };
    expect(room.floated).toEqual([marked ? { ...base, roduzazedJobId: 'j1', roduzazedStatus: status, roduzazedThreadIdB: 't-b' } : base]);
    expect(cards).toEqual(
      card ? [{ threadId: 't-a', jobId: 'j1', status, summary: status === 'blocked' ? 'needs a key' : 'S.', outcomeIntent: 'ship it', projectFolder: '/w' }] : [],
    );
    expect(scrolls).toEqual([{ messageId: 't-a:roduzazed-session:j1:bookend', threadId: 't-a', jobId: 'j1' }]);
    expect(later).toEqual([120, 420]);
  });

  it('focuses a run whose chat is open instead of floating it', async () => {
    const room = rooms(['t-a']);
    await openRoduzazedRun(job({}), { rooms: room.value, later: () => {} });
    expect(room.focused).toEqual(['t-a']);
    expect(room.floated).toEqual([]);
  });

  it('a failing finish card is logged and the run still opens', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const room = rooms();
    const scrolls: unknown[] = [];
    hear(SCROLL_TO_RODUZAZED_SESSION_EVENT, scrolls);
    await openRoduzazedRun(job({ status: 'failed' }), { rooms: room.value, writeFinishCard: () => Promise.reject('disk full'), later: () => {} });
    expect(warn).toHaveBeenCalledWith('[roduzazed] Failed to ensure session finish card:', 'disk full');
    expect(scrolls).toHaveLength(1);
  });

  it.each([
    ['no job id', { id: '' }, 'jobId is required.'],
    ['no thread', { threadId: null }, 'This run has no chat thread.'],
  ])('refuses a run with %s', async (_name, raw, message) => {
    const room = rooms();
    await expect(openRoduzazedRun({ ...job({}), ...raw }, { rooms: room.value })).rejects.toThrow(message);
    expect(room.floated).toEqual([]);
  });

  it('the run opener ignores prompts while one run is opening, and logs a failure', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    let release: () => void = () => {};
    const floated: string[] = [];
    const slow: RunRooms = {
      isSideRoomOpen: () => false,
      focusSideChat: () => {},
      floatExistingChat: (input) => {
        floated.push(input.threadId);
        return new Promise((resolve) => (release = () => resolve(input.threadId)));
      },
    };
    const handle = createRunOpenPromptHandler({ rooms: () => slow, later: () => {} });
    const first = handle(job({}));
    await handle(job({ id: 'j9', threadId: 't-z' }));
    release();
    await first;
    expect(floated).toEqual(['t-a']);
    await handle(job({ id: 'j9', threadId: null }));
    expect(warn).toHaveBeenCalledWith('[roduzazed] Failed to open run:', expect.objectContaining({ message: 'This run has no chat thread.' }));
    const fourth = handle(job({ id: 'j9', threadId: 't-z' }));
    release();
    await fourth;
    expect(floated).toEqual(['t-a', 't-z']);
  });

  it('the run opener focuses an open chat and scrolls to the card', async () => {
    const room = rooms(['t-a']);
    const scrolls: unknown[] = [];
    hear(SCROLL_TO_RODUZAZED_SESSION_EVENT, scrolls);
    const later: number[] = [];
    await createRunOpenPromptHandler({ rooms: () => room.value, later: scrollsOf(later) })(job({}));
    expect(room.focused).toEqual(['t-a']);
    expect(scrolls).toEqual([{ messageId: 't-a:roduzazed-session:j1:bookend', threadId: 't-a', jobId: 'j1' }]);
    expect(later).toEqual([120, 420]);
  });
});

describe('pause and copy', () => {
  it('pause refreshes after the core answers, and after it refuses', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    core();
    let refreshed = 0;
    await pauseRoduzazedRun('j1', async () => void (refreshed += 1));
    shell!.handle('vantor_roduzazed_pause_job', () => Promise.reject('not running'));
    await pauseRoduzazedRun('j1', async () => void (refreshed += 1));
    expect(refreshed).toBe(2);
    expect(shell!.calls.map((c) => c.args)).toEqual([{ request: { jobId: 'j1' } }, { request: { jobId: 'j1' } }]);
  });

  it.each([
    ['  make\n the   tests\tpass ', 'make the tests pass', true],
    ['   ', null, false],
  ])('copies the goal "%s"', async (outcomeIntent, want, copied) => {
    const copies: string[] = [];
    expect(await copyRoduzazedTask({ outcomeIntent }, async (value) => void copies.push(value))).toBe(copied);
    expect(copies).toEqual(want === null ? [] : [want]);
  });
});

describe('the sidebar open flag', () => {
  it.each([
    // [dismissed earlier this session, active jobs at the first look] → open
    [false, 0, true],
    [true, 0, false],
    [true, 1, true],
    [false, 2, true],
  ])('dismissed %s, %d active job(s) at load: open %s', (dismissed, active, want) => {
    if (dismissed) window.sessionStorage.setItem(SIDEBAR_DISMISSED_KEY, '1');
    noteRoduzazedActiveJobs(active);
    expect(isRoduzazedSidebarOpen()).toBe(want);
  });

  it('opens by itself once per load, and again only when a new job runs or is held', () => {
    noteRoduzazedActiveJobs(1);
    toggleRoduzazedSidebar();
    expect(isRoduzazedSidebarOpen()).toBe(false);
    expect(window.sessionStorage.getItem(SIDEBAR_DISMISSED_KEY)).toBe('1');
    noteRoduzazedActiveJobs(1);
    noteRoduzazedActiveJobs(0);
    expect(isRoduzazedSidebarOpen()).toBe(false);
    noteRoduzazedActiveJobs(1);
    expect(isRoduzazedSidebarOpen()).toBe(true);
    toggleRoduzazedSidebar();
    toggleRoduzazedSidebar();
    expect(isRoduzazedSidebarOpen()).toBe(true);
    expect(window.sessionStorage.getItem(SIDEBAR_DISMISSED_KEY)).toBeNull();
  });

  it('tells the files surface only of the openings the user made, not of the automatic ones', () => {
    let told = 0;
    const stop = onRoduzazedSidebarOpenedByUser(() => (told += 1));
    noteRoduzazedActiveJobs(0);
    noteRoduzazedActiveJobs(1);
    expect(isRoduzazedSidebarOpen()).toBe(true);
    expect(told).toBe(0);
    toggleRoduzazedSidebar();
    toggleRoduzazedSidebar();
    expect(told).toBe(1);
    stop();
  });

  it('resume opens the sidebar and forgets an earlier dismissal', async () => {
    window.sessionStorage.setItem(SIDEBAR_DISMISSED_KEY, '1');
    core();
    await resumeRoduzazedRun(job({}), { rooms: rooms().value, llm: LLM });
    expect(isRoduzazedSidebarOpen()).toBe(true);
    expect(window.sessionStorage.getItem(SIDEBAR_DISMISSED_KEY)).toBeNull();
  });
});
