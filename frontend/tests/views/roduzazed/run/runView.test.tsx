import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { Room } from '../../../../src/chat/roomsState';
import { RoomsContext, type SideChatRooms } from '../../../../src/chat/sideChatRooms';
import { resetThreadFeedsForTests, upsertThreadFeedItem } from '../../../../src/feed/feedStore';
import { LlmProvider } from '../../../../src/llm/LlmProvider';
import { noteRoduzazedSlot, resetSlotTopologiesForTests } from '../../../../src/roduzazed/run/slotTopology';
import { resetTruthLinesForTests } from '../../../../src/roduzazed/run/truthLines';
import { flushLiveSlotsForTests, resetLiveSlotsForTests, setLiveSlot } from '../../../../src/turn/liveSlots';
import { RoomPauseButton } from '../../../../src/views/chat/sideChats/RoomPauseButton';
import { RoduzazedRunView } from '../../../../src/views/roduzazed/run/RoduzazedRunView';
import { speechSentenceRenders } from '../../../../src/views/roduzazed/run/SpeechLines';
import { installScriptedShell, type ScriptedShell } from '../../../support/scriptedShell';
import { coreJob } from '../../../support/roduzazedTable';
import { testRoot } from '../../../support/testRoot';
import { coreTable } from '../../../support/roduzazedTable';

let shell: ScriptedShell;
let jobs: Record<string, unknown>[] = [];
let counter = 0;
let jobId = '';

const page = testRoot({
  before: () => {
    vi.useFakeTimers();
    resetThreadFeedsForTests();
    resetLiveSlotsForTests();
    resetTruthLinesForTests();
    resetSlotTopologiesForTests();
    counter += 1;
    jobId = `job-${counter}`;
    jobs = [];
    shell = installScriptedShell({ vantor_roduzazed_snapshot: () => coreTable(jobs, jobs.length) });
  },
  after: () => {
    shell.uninstall();
    vi.useRealTimers();
  },
});

beforeEach(() => {
  window.matchMedia = ((media: string) => ({ matches: false, media, addEventListener() {}, removeEventListener() {} })) as unknown as typeof window.matchMedia;
});

afterEach(() => {
  delete (window as { matchMedia?: unknown }).matchMedia;
});

// A job as the core writes it, every member its record requires given.
const job = (status: string, over: Record<string, unknown> = {}) =>
  coreJob({
    id: jobId,
    status,
    threadId: `ta-${jobId}`,
    threadIdB: `tb-${jobId}`,
    outcomeIntent: 'Build the page',
    projectFolder: '/work/p',
    startedAtMs: 1,
    usage: { promptTokens: 1200, completionTokens: 300, totalTokens: 1500, cachedTokens: 0, wakeCount: 0, cost: 0.04 },
    diskPulse: { created: 1, edited: 2, deleted: 0, files: 0, addedLines: 10, removedLines: 3, hasActivity: true },
    ...over,
  });

const room = (status: string): Room => ({
  id: `ta-${jobId}`,
  title: 'Roduzazed',
  updatedAt: null,
  minimized: false,
  isGenerating: status === 'running',
  folder: '/work/p',
  folderLabel: 'p',
  folderBound: true,
  roduzazedJobId: jobId,
  roduzazedThreadIdB: `tb-${jobId}`,
  roduzazedOutcomeIntent: 'Build the page',
  roduzazedStatus: status,
  roduzazedPaused: status === 'paused',
  roduzazedLive: status === 'running',
  roduzazedSettled: status === 'done',
});

const rooms = { isSideRoomOpen: () => true, focusSideChat() {}, floatExistingChat: async () => null } as unknown as SideChatRooms;

async function flush() {
  for (let i = 0; i < 8; i += 1) await act(() => vi.advanceTimersByTimeAsync(0));
}

async function show(status: string, over: Record<string, unknown> = {}) {
  jobs = [job(status, over)];
  await act(async () =>
    page.root.render(
      <LlmProvider>
        <RoomsContext.Provider value={rooms}>
          <RoduzazedRunView room={room(status)} />
        </RoomsContext.Provider>
      </LlmProvider>,
    ),
  );
  await flush();
}

const view = () => page.container.querySelector('[data-testid="roduzazed-run-view"]') as HTMLElement;
const byTest = (id: string) => page.container.querySelector(`[data-testid="${id}"]`) as HTMLElement | null;
const seats = () => Array.from(page.container.querySelectorAll('[data-seat]')).map((el) => el.getAttribute('data-seat'));

const reply = (threadId: string, id: string, content: string, at: string) =>
  upsertThreadFeedItem(threadId, { id, type: 'text', role: 'assistant', content, createdAt: at, metadata: {} });

describe('run view', () => {
  it('a live job that has not started shows the briefing line, the swarm and the meter', async () => {
    await show('running');
    expect(view().dataset.viewState).toBe('ring');
    expect(byTest('roduzazed-ticker')!.textContent).toBe('Briefing the Roduzazed…');
    expect(page.container.querySelectorAll('.roduzazed-swarm-seat')).toHaveLength(4);
    expect(seats()).toEqual([]);
    const meter = byTest('roduzazed-meter')!;
    expect(meter.textContent).toContain('in 1.2k');
    expect(meter.querySelector('.roduzazed-meter-usage')!.getAttribute('title')).toContain('1,500 tokens');
    expect(meter.querySelector('[aria-label="Files changed this Roduzazed run"]')!.textContent).toBe('1 created · 2 edited+10\u22123');
  });

  it('shows the web query in curly quotes while the web beat shows', async () => {
    upsertThreadFeedItem(`ta-${jobId}`, { id: 'prep', type: 'system', role: 'system', content: '', metadata: { specialtyKind: 'prep_notice', prepStep: { kind: 'research', phase: 'running', webQueries: ['vite react template'] } } });
    await show('running');
    await act(() => vi.advanceTimersByTimeAsync(11_000 + 26_000));
    expect(byTest('roduzazed-ticker')!.textContent).toBe('Doing some web research…\u201cvite react template\u201d');
  });

  it('the agents speaking replaces the ticker with their words and seats the Roduzazed and agent A', async () => {
    await show('running');
    await act(async () => reply(`ta-${jobId}`, 'r1', 'I read the file. Now I edit it.', '2026-12-20T10:00:00Z'));
    await flush();
    expect(byTest('roduzazed-ticker')).toBeNull();
    const lines = Array.from(byTest('roduzazed-speech')!.querySelectorAll('p')).map((p) => p.textContent);
    expect(lines).toEqual(['I read the file.', 'Now I edit it.']);
    expect(seats()).toEqual(['roduzazed', 'a']);
    expect(page.container.querySelectorAll('.roduzazed-swarm-seat')).toHaveLength(0);
  });

  it('a streaming reply draws only its own sentence again, not the finished ones', async () => {
    await show('running');
    await act(async () => reply(`ta-${jobId}`, 'r1', 'One. Two. Three.', '2026-12-20T10:00:00Z'));
    await flush();
    const before = speechSentenceRenders();
    for (const content of ['Four', 'Four is', 'Four is here']) {
      await act(async () => {
        setLiveSlot(`tb-${jobId}`, { kind: 'assistant', id: 'assistant_t2', turnId: 't2', content });
        flushLiveSlotsForTests();
      });
    }
    await flush();
    const speech = byTest('roduzazed-speech')!;
    expect(Array.from(speech.querySelectorAll('p')).map((p) => p.textContent)).toEqual(['One.', 'Two.', 'Three.', 'Four is here']);
    expect(speech.querySelector('[data-live="true"]')!.textContent).toBe('Four is here');
    expect(speechSentenceRenders() - before).toBe(3);
    expect(speech.dataset.sentenceRenders).toBe(String(speechSentenceRenders()));
  });

  it('a Roduzazed wake streaming into the coding thread draws no sentence again', async () => {
    await show('running');
    await act(async () => reply(`ta-${jobId}`, 'r1', 'One. Two.', '2026-12-20T10:00:00Z'));
    await flush();
    const before = speechSentenceRenders();
    for (const content of ['Next', 'Next step', 'Next step: tests']) {
      await act(async () =>
        upsertThreadFeedItem(`ta-${jobId}`, { id: 'job:wake:4', type: 'text', role: 'user', content, metadata: { actor: 'roduzazed', roduzazed: true, humanProxy: true, streaming: true } }),
      );
    }
    await flush();
    expect(speechSentenceRenders()).toBe(before);
    expect(Array.from(byTest('roduzazed-speech')!.querySelectorAll('p')).map((p) => p.textContent)).toEqual(['One.', 'Two.']);
  });

  it('a paused run says it is paused (not briefed) with a resume button; a failed resume shows its reason', async () => {
    await show('paused');
    expect(view().dataset.viewState).toBe('ring');
    expect(byTest('roduzazed-ticker')!.textContent).toBe('Paused');
    const resume = byTest('roduzazed-ring-resume') as HTMLButtonElement;
    expect(resume.textContent).toBe('Resume');
    expect(resume.title).toBe('Resume this sealed Roduzazed run');
    await act(async () => resume.click());
    await flush();
    expect(page.container.querySelector('[role="alert"]')!.textContent).toMatch(/model|key/i);
    await act(() => vi.advanceTimersByTimeAsync(600_000));
    expect(byTest('roduzazed-ticker')!.textContent).toBe('Paused');
  });

  it('settling returns to the chat after 1,350 ms and asks for the scroll to the session card', async () => {
    const scrolls: unknown[] = [];
    const hear = (event: Event) => scrolls.push((event as CustomEvent).detail);
    window.addEventListener('vantor:scroll-to-roduzazed-session', hear);
    await show('running');
    jobs = [job('done')];
    await act(async () => shell.emit('vantor://roduzazed-changed', { runningCount: 0, jobs }));
    await flush();
    expect(view().dataset.viewState).toBe('returning');
    expect(byTest('roduzazed-ticker')!.textContent).toBe('Returning to chat...');
    await act(() => vi.advanceTimersByTimeAsync(1_350));
    expect(view().dataset.viewState).toBe('chat');
    await act(() => vi.advanceTimersByTimeAsync(40));
    window.removeEventListener('vantor:scroll-to-roduzazed-session', hear);
    expect(scrolls).toEqual([{ messageId: `ta-${jobId}:roduzazed-session:${jobId}:bookend`, threadId: `ta-${jobId}`, jobId }]);
    expect(page.container.querySelector('[data-testid="thread-feed"]')).not.toBeNull();
  });

  it('a settled job opens in the chat', async () => {
    await show('done');
    expect(view().dataset.viewState).toBe('chat');
  });

  it('a job that turns dual splits the ring and seats agent B', async () => {
    await show('running');
    await act(async () => reply(`ta-${jobId}`, 'r1', 'Working.', '2026-12-20T10:00:00Z'));
    await flush();
    expect(seats()).toEqual(['roduzazed', 'a']);
    await act(async () => noteRoduzazedSlot(jobId, 'b'));
    const ring = () => page.container.querySelector('.roduzazed-ring') as HTMLElement;
    expect(ring().dataset.topology).toBe('beat');
    await act(() => vi.advanceTimersByTimeAsync(655));
    expect(ring().dataset.topology).toBe('split');
    expect(seats()).toEqual(['roduzazed', 'a', 'b']);
    await act(() => vi.advanceTimersByTimeAsync(3_000));
    expect(ring().dataset.topology).toBe('settled');
  });

  it('the chat of a settled run shows the last settled session card and what follows, not the run before it', async () => {
    const thread = `ta-${jobId}`;
    const card = (id: string, status: string, at: string) =>
      upsertThreadFeedItem(thread, {
        id,
        type: 'system',
        role: 'system',
        content: status === 'started' ? 'Build the page' : 'Task complete.',
        createdAt: at,
        presentation: 'card',
        metadata: { createdBy: 'roduzazed', architectureOwned: true, specialtyKind: 'roduzazed_session', roduzazedSession: { status, summary: '', jobId, threadId: thread, hasSeal: false } },
        payload: { status, summary: '', jobId, threadId: thread, hasSeal: false },
      });
    card(`${thread}:roduzazed-session:${jobId}:start`, 'started', '2026-12-20T10:00:00Z');
    reply(thread, 'before', 'Words inside the run.', '2026-12-20T10:00:01Z');
    card(`${thread}:roduzazed-session:${jobId}:bookend`, 'done', '2026-12-20T10:00:02Z');
    reply(thread, 'after', 'Words after the run.', '2026-12-20T10:00:03Z');
    await show('done');
    expect(view().dataset.viewState).toBe('chat');
    const shown = Array.from(page.container.querySelectorAll('[data-block-id]')).map((el) => el.getAttribute('data-block-id'));
    expect(shown).toEqual([`${thread}:roduzazed-session:${jobId}:bookend`, 'after']);
  });
});

describe('room pause button', () => {
  const page2 = testRoot();

  it('pauses the job, says so while it runs, then refreshes the job list', async () => {
    let release: () => void = () => {};
    shell.handle('vantor_roduzazed_pause_job', () => new Promise<void>((resolve) => (release = resolve)));
    await act(async () => page2.root.render(<RoomPauseButton jobId="job-p" />));
    const button = page2.container.querySelector('button') as HTMLButtonElement;
    expect(button.textContent).toBe('Pause Roduzazed');
    await act(async () => button.click());
    await flush();
    expect(button.textContent).toBe('Pausing…');
    expect(button.disabled).toBe(true);
    const pauses = shell.calls.filter((call) => call.cmd === 'vantor_roduzazed_pause_job');
    expect(pauses.map((call) => call.args)).toEqual([{ request: { jobId: 'job-p' } }]);
    const snapshotsBefore = shell.calls.filter((call) => call.cmd === 'vantor_roduzazed_snapshot').length;
    await act(async () => release());
    await flush();
    expect(button.textContent).toBe('Pause Roduzazed');
    expect(shell.calls.filter((call) => call.cmd === 'vantor_roduzazed_snapshot').length).toBe(snapshotsBefore + 1);
  });
});
