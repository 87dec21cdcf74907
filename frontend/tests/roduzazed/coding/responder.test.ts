import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { metaOf } from '../../../src/feed/feedItem';
import { resetThreadFeedsForTests, threadFeedItems } from '../../../src/feed/feedStore';
import { handleCodingRequest, workspaceToolRefusal } from '../../../src/roduzazed/coding/codingRequests';
import { bindFromLock, bindFromSeated, jobSlots, resetJobBindingsForTests, settledJobs, stoppedJobs } from '../../../src/roduzazed/coding/jobBindings';
import { onJobKill, onRoduzazedFeed, onRoduzazedFinished, onRoduzazedNotify, onRoduzazedPaused } from '../../../src/roduzazed/coding/jobEvents';
import { threadPrepStep } from '../../../src/roduzazed/coding/prepSteps';
import { resetWakeFeedForTests } from '../../../src/roduzazed/coding/wakeFeed';
import { noteRoduzazedSlot, roduzazedSlotTopology } from '../../../src/roduzazed/run/slotTopology';
import { RODUZAZED_LOCK_EVENT } from '../../../src/roduzazed/windowEvents';
import { listHumanGates, resolveHumanGate } from '../../../src/turn/gates/humanGates';
import { applyHostTurnKill } from '../../../src/turn/hostTurn/HostTurnListener';
import { killedJobIds, resetHostTurnRunsForTests } from '../../../src/turn/hostTurn/hostTurnRuns';
import { handleHostTurnRequest } from '../../../src/turn/hostTurn/requests';
import { isChatYolo, setChatYolo, setYoloAll } from '../../../src/turn/turnSettings';
import { workspaceStore } from '../../../src/workspace/store';
import { installScriptedShell, settle, type ScriptedShell } from '../../support/scriptedShell';
import { assistantItem, wakeSealItem } from '../../support/roduzazedFeed';
import { coreBeginPrep, coreRelease, coreReport, coreSeated } from '../../support/roduzazedTable';

let shell: ScriptedShell;
let locks: Record<string, unknown>[] = [];
const onLock = (event: Event) => locks.push((event as CustomEvent).detail);

beforeEach(() => {
  resetThreadFeedsForTests();
  resetJobBindingsForTests();
  resetWakeFeedForTests();
  resetHostTurnRunsForTests();
  setYoloAll(false);
  for (const chat of ['a1', 'b1']) setChatYolo(chat, false);
  locks = [];
  window.addEventListener(RODUZAZED_LOCK_EVENT, onLock);
  shell = installScriptedShell({
    vantor_host_turn_reply: () => null,
    vantor_host_chat_turn_stop: () => true,
    vantor_chat_lane_binding: () => ({ main: { folder: '/proj' }, attached: [] }),
    gateway_get_session_credentials: () => null,
  });
});

afterEach(() => {
  window.removeEventListener(RODUZAZED_LOCK_EVENT, onLock);
  shell.uninstall();
  workspaceStore.publish({ ...workspaceStore.get(), desktopWorkspace: null, projectName: 'Open Workspace...' });
});

let next = 0;
/** Sends a request as the core would and returns the reply payload. */
async function request(action: string, body: Record<string, unknown>, extra: Record<string, unknown> = {}) {
  const requestId = `r${(next += 1)}`;
  const taken = handleCodingRequest({ requestId, action, body, ...extra }, 'main');
  await settle();
  const reply = shell.calls.find((call) => call.cmd === 'vantor_host_turn_reply' && (call.args.request as { requestId: string }).requestId === requestId);
  return { taken, payload: reply ? ((reply.args.request as { payload: Record<string, unknown> }).payload) : undefined };
}

/** One job a host-turn kill stops, as the core writes it. */
const target = (jobId: string, reason: 'cancel' | 'pause', threadId: string | null = null) => ({ jobId, threadId, runOwner: 'vantor_host', reason });
const seat = (jobId = 'j1') => bindFromSeated(coreSeated({ jobId, threadId: 'a1', threadIdB: 'b1', rootPath: '/proj' }));
const attachBody = { jobId: 'j1', outcomeIntent: 'Ship the login page', runOwner: 'vantor_host', rootPath: '/proj', threadId: 'a1', threadIdB: 'b1', workspaceFileTree: 'src/', workspaceHasSourceFiles: true };
const cards = (threadId = 'a1') => threadFeedItems(threadId).filter((item) => metaOf(item).specialtyKind === 'roduzazed_session');

describe('the coding request table', () => {
  it('seating binds both threads, switches YOLO on and locks the chats', () => {
    seat();
    expect(jobSlots('j1')).toEqual({ a: 'a1', b: 'b1' });
    expect(isChatYolo('a1') && isChatYolo('b1')).toBe(true);
    expect(locks).toEqual([{ locked: true, jobId: 'j1', projectFolder: '/proj', threadId: 'a1', threadIdB: 'b1', status: 'running', runOwner: 'vantor_host' }]);
  });

  it('a fresh seating writes the start card once the job\u2019s goal is known', () => {
    seat();
    expect(cards()).toEqual([]);
    bindFromLock({ locked: true, jobId: 'j1', threadId: 'a1', threadIdB: 'b1', outcomeIntent: 'Ship the login page', projectFolder: '/proj', status: 'running' });
    expect(cards().map((item) => [item.id, item.content])).toEqual([['a1:roduzazed-session:j1:start', 'Ship the login page']]);
    bindFromLock({ locked: true, jobId: 'j1', threadId: 'a1', outcomeIntent: 'Ship the login page', status: 'running' });
    expect(cards()).toHaveLength(1);
  });

  it('a seating after the goal came writes the start card at once; a resumed seating writes the divider instead', () => {
    bindFromLock({ locked: true, jobId: 'j1', threadId: 'a1', threadIdB: 'b1', outcomeIntent: 'Ship', status: 'running' });
    seat();
    expect(cards().map((item) => (item.payload as { status: string }).status)).toEqual(['started']);
    bindFromSeated(coreSeated({ jobId: 'j1', threadId: 'a1', threadIdB: 'b1', resume: true }));
    expect(cards().map((item) => (item.payload as { status: string }).status)).toEqual(['started', 'resumed']);
  });

  it('a seating unsettles a paused job so that its resumed wakes reach the thread', () => {
    seat();
    onRoduzazedFinished(coreReport({ jobId: 'j1', status: 'paused', windowLabel: 'main' }), 'main');
    expect(settledJobs.has('j1')).toBe(true);
    bindFromSeated(coreSeated({ jobId: 'j1', threadId: 'a1', threadIdB: 'b1', resume: true }));
    expect(settledJobs.has('j1')).toBe(false);
    expect(onRoduzazedFeed(wakeSealItem({ threadId: 'a1', assistantId: 'w2', content: 'Back.' }), 'main')).toBe(true);
  });

  it('a job the window stopped gets no start card from a later goal', () => {
    seat();
    onJobKill({ jobIds: ['j1'], targets: [target('j1', 'cancel')] });
    bindFromLock({ locked: true, jobId: 'j1', threadId: 'a1', outcomeIntent: 'Ship', status: 'running' });
    expect(cards()).toEqual([]);
  });

  it('a lock binds slot A and keeps a known slot B', () => {
    seat();
    bindFromLock({ locked: true, jobId: 'j1', threadId: 'a2' });
    expect(jobSlots('j1')).toEqual({ a: 'a2', b: 'b1' });
    bindFromLock({ locked: false, jobId: 'j1', threadId: 'zz' });
    expect(jobSlots('j1')).toEqual({ a: 'a2', b: 'b1' });
  });

  it.each<[string, string, Record<string, unknown>, Record<string, unknown>]>([
    ['cancel without a job', 'cancel', {}, { ok: false, error: 'cancel requires jobId.' }],
    ['an unbound ensure_thread', 'ensure_thread', { jobId: 'jx' }, { ok: false, error: 'No Roduzazed coding thread bound for this job.' }],
    ['begin_prep without a thread', 'begin_prep', { jobId: 'jx' }, { ok: false, error: 'Prep requires a seated coding thread. Desk focus is not a folder source.' }],
    ['a workspace tool of a job this window does not own', 'roduzazed_workspace_tool', { jobId: 'jx', toolName: 'search_repo' }, { ok: false, error: 'Roduzazed workspace tool refused: this window does not own that job.' }],
    ['an unknown action', 'paint_sky', { jobId: 'j1' }, { ok: false, error: 'Unknown Roduzazed coding action: paint_sky' }],
    ['a desk opening, which no core code asks', 'open_desk', { rootPath: '/proj' }, { ok: false, error: 'Unknown Roduzazed coding action: open_desk' }],
    ['attach without a job', 'attach', { outcomeIntent: 'x', runOwner: 'vantor_host' }, { ok: false, error: 'jobId is required.' }],
    ['attach without an outcome', 'attach', { jobId: 'j1', runOwner: 'vantor_host' }, { ok: false, error: 'outcomeIntent is required.' }],
    ['attach by an unknown owner', 'attach', { jobId: 'j1', outcomeIntent: 'x', runOwner: 'someone' }, { ok: false, error: 'runOwner must identify the Roduzazed runtime.' }],
  ])('refuses %s', async (_name, action, body, expected) => {
    const { taken, payload } = await request(action, body);
    expect(taken).toBe(true);
    expect(payload).toEqual(expected);
  });

  it.each<[string, Record<string, unknown>]>([
    ['no thread B', { threadIdB: '' }],
    ['the same thread twice', { threadIdB: 'a1' }],
  ])('an attach with %s is refused and unlocks the job', async (_name, change) => {
    const { payload } = await request('attach', { ...attachBody, ...change });
    expect(payload?.ok).toBe(false);
    expect(String(payload?.error)).toMatch(/requires seated threadId and threadIdB/);
    expect(locks).toEqual([{ locked: false, jobId: 'j1', runOwner: 'vantor_host' }]);
    expect(jobSlots('j1')).toBeNull();
  });

  // The core writes the attach in camel case alone (its own keys over whatever the peer sent): snake-case
  // keys, which no core code writes, are not read.
  it.each<[string, Record<string, unknown>, RegExp]>([
    ['the goal', { outcomeIntent: undefined, outcome_intent: 'Ship the login page' }, /outcomeIntent is required/],
    ['the runtime', { runOwner: undefined, run_owner: 'vantor_host' }, /runOwner must identify/],
    ['the threads', { threadId: undefined, threadIdB: undefined, thread_id: 'a1', thread_id_b: 'b1' }, /requires seated threadId and threadIdB/],
  ])('an attach naming %s under snake-case keys is refused', async (_name, change, refusal) => {
    const { payload } = await request('attach', { ...attachBody, ...change });
    expect(payload?.ok).toBe(false);
    expect(String(payload?.error)).toMatch(refusal);
    expect(jobSlots('j1')).toBeNull();
  });

  // The turn's own asks are the host-turn listener's; an action no core code sends as a request is this
  // table's, and answered, so that nothing waits on it.
  it.each<[string, boolean]>([
    ['host_turn_ask', false],
    ['host_turn_file_edit_approval', false],
    ['seal_host_turn', false],
    ['send_desk_message', true],
    ['execute_host_tool', true],
  ])('a request of %s is the table\u2019s: %s', async (action, taken) => {
    const { taken: handled, payload } = await request(action, { jobId: 'j1' });
    expect(handled).toBe(taken);
    if (taken) expect(payload).toMatchObject({ ok: false, error: `Unknown Roduzazed coding action: ${action}` });
  });

  // The job is named in the request's body: the event around it carries none, nor does a snake-case key.
  it.each<[string, Record<string, unknown>, Record<string, unknown>]>([
    ['under a snake-case key', { job_id: 'j1' }, {}],
    ['beside the body, where the core writes none', {}, { jobId: 'j1' }],
  ])('a request naming its job %s names no job', async (_name, body, extra) => {
    const { payload } = await request('cancel', body, extra);
    expect(payload).toMatchObject({ ok: false, error: 'cancel requires jobId.' });
  });

  it('an attach binds, locks, writes the started card and answers paint-only', async () => {
    const { payload } = await request('attach', attachBody);
    expect(payload).toEqual({
      ok: true, jobId: 'j1', threadId: 'a1', threadIdB: 'b1', workspaceRoot: '/proj', workspaceFileTree: 'src/', workspaceHasSourceFiles: true,
      chatStatus: 'idle', providerReady: true, paintOnly: true,
    });
    expect(locks).toEqual([{ locked: true, jobId: 'j1', outcomeIntent: 'Ship the login page', projectFolder: '/proj', threadId: 'a1', threadIdB: 'b1', status: 'running', runOwner: 'vantor_host' }]);
    expect(cards().map((item) => [item.id, (item.payload as { status: string }).status, item.content])).toEqual([['a1:roduzazed-session:j1:start', 'started', 'Ship the login page']]);
    expect(isChatYolo('b1')).toBe(true);
  });

  it.each([true, 'true'])('an attach with resume %j writes the resumed divider and no start card', async (resume) => {
    await request('attach', { ...attachBody, resume });
    expect(cards().map((item) => [item.id, item.payload])).toEqual([
      ['a1:roduzazed-session:j1:bookend', { status: 'resumed', summary: '', jobId: 'j1', threadId: 'a1', hasSeal: true }],
    ]);
  });

  it('a settled job refuses everything but release, cancel, ensure_thread and attach, and an attach unsettles it', async () => {
    seat();
    onRoduzazedNotify('release', coreRelease('j1', { status: 'done' }));
    expect(settledJobs.has('j1')).toBe(true);
    for (const action of ['begin_prep', 'roduzazed_workspace_tool', 'paint_sky']) {
      expect((await request(action, { jobId: 'j1' })).payload).toEqual({ ok: false, error: 'Roduzazed job already settled.' });
    }
    expect((await request('ensure_thread', { jobId: 'j1' })).payload).toEqual({ ok: true, threadId: 'a1', jobId: 'j1', workspaceRoot: '/proj' });
    expect((await request('release', { jobId: 'j1', completion: { status: 'done' } })).payload).toEqual({ ok: true, jobId: 'j1' });
    expect((await request('attach', attachBody)).payload?.ok).toBe(true);
    expect(settledJobs.has('j1')).toBe(false);
    expect((await request('begin_prep', { jobId: 'j1' })).payload).toEqual({ ok: true, threadId: 'a1' });
    expect(threadPrepStep('a1', 'planning')?.phase).toBe('running');
  });

  it('a workspace tool of a bound job is refused: the core runs it', async () => {
    seat();
    expect((await request('roduzazed_workspace_tool', { jobId: 'j1', toolName: 'search_repo' })).payload).toEqual({ ok: false, error: workspaceToolRefusal('search_repo') });
    expect(workspaceToolRefusal('')).toContain('(empty)');
  });

  it('cancel stops both coding turns, remembers the stop and unlocks', async () => {
    seat();
    locks = [];
    const { payload } = await request('cancel', { jobId: 'j1' });
    expect(payload).toEqual({ ok: true, status: 'cancelled', jobId: 'j1', threadId: 'a1' });
    expect(stoppedJobs.has('j1')).toBe(true);
    const stopped = shell.calls.filter((call) => call.cmd === 'vantor_host_chat_turn_stop').map((call) => (call.args.request as { threadId: string }).threadId);
    expect(stopped).toEqual(['a1', 'b1']);
    expect(locks).toEqual([{ locked: false, jobId: 'j1', status: 'cancelled', runOwner: 'vantor_host', threadId: 'a1', threadIdB: 'b1' }]);
  });

  it('a cancel makes the run view forget the job\u2019s two-seat layout', async () => {
    seat();
    noteRoduzazedSlot('j1', 'b');
    expect(roduzazedSlotTopology('j1').effective).toBe('dual');
    await request('cancel', { jobId: 'j1' });
    expect(roduzazedSlotTopology('j1').effective).toBe('single');
  });

  it('a stopped job attached again writes no start card', async () => {
    seat();
    await request('cancel', { jobId: 'j1' });
    await request('attach', attachBody);
    expect(cards()).toEqual([]);
  });

  it.each<[string, Record<string, unknown>]>([
    ['another window\u2019s request', { windowLabel: 'workspace-2' }],
    ['a host-turn action', { action: 'host_turn_ask' }],
    ['a request without id', { requestId: '' }],
  ])('leaves %s unanswered', async (_name, change) => {
    const taken = handleCodingRequest({ requestId: 'rx', action: 'paint_sky', body: {}, ...change }, 'main');
    await settle();
    expect(taken).toBe(false);
    expect(shell.calls.filter((call) => call.cmd === 'vantor_host_turn_reply')).toEqual([]);
  });

  it('a peer\u2019s attach must land in the window of its project', async () => {
    workspaceStore.publish({ ...workspaceStore.get(), desktopWorkspace: { active: true, rootPath: '/other' }, projectName: 'other' });
    const { payload } = await request('attach', { ...attachBody, runOwner: 'tolvaris_peer' });
    expect(payload).toEqual({ ok: false, error: 'Quorvex attached Roduzazed to the wrong project window.', expected: '/proj', actual: '/other' });
    workspaceStore.publish({ ...workspaceStore.get(), desktopWorkspace: { active: true, rootPath: '/Proj/' }, projectName: 'Proj' });
    const again = await request('attach', { ...attachBody, runOwner: 'tolvaris_peer', llm: { provider: 'openrouter', apiKey: 'k', model: 'm/x' } });
    expect(again.payload?.ok).toBe(true);
  });

  it('a peer\u2019s attach with no runnable provider reads the session credentials 21 times, then refuses and unlocks', async () => {
    workspaceStore.publish({ ...workspaceStore.get(), desktopWorkspace: { active: true, rootPath: '/proj' }, projectName: 'proj' });
    const requestId = 'peer-1';
    handleCodingRequest({ requestId, action: 'attach', body: { ...attachBody, runOwner: 'tolvaris_peer' } }, 'main');
    await vi.waitFor(() => expect(shell.calls.some((call) => call.cmd === 'vantor_host_turn_reply')).toBe(true), { timeout: 5000 });
    const reply = shell.calls.find((call) => call.cmd === 'vantor_host_turn_reply')!.args.request as { payload: Record<string, unknown> };
    expect(reply.payload).toEqual({ ok: false, error: 'No runnable LLM provider. Connect OpenRouter or an OpenAI-compatible endpoint in Quorvex.', providerReady: false });
    expect(shell.calls.filter((call) => call.cmd === 'gateway_get_session_credentials')).toHaveLength(21);
    expect(locks).toEqual([{ locked: false, jobId: 'j1', runOwner: 'tolvaris_peer' }]);
  });

  it('a peer\u2019s attach takes the session credentials once they are there', async () => {
    workspaceStore.publish({ ...workspaceStore.get(), desktopWorkspace: { active: true, rootPath: '/proj' }, projectName: 'proj' });
    let reads = 0;
    shell.handle('gateway_get_session_credentials', () => ((reads += 1) < 3 ? null : { provider: 'openrouter', openRouterApiKey: 'sk-1', model: 'm/x' }));
    handleCodingRequest({ requestId: 'peer-2', action: 'attach', body: { ...attachBody, runOwner: 'tolvaris_peer' } }, 'main');
    await vi.waitFor(() => expect(shell.calls.some((call) => call.cmd === 'vantor_host_turn_reply')).toBe(true), { timeout: 5000 });
    const reply = shell.calls.find((call) => call.cmd === 'vantor_host_turn_reply')!.args.request as { payload: Record<string, unknown> };
    expect(reply.payload.ok).toBe(true);
    expect(reads).toBe(3);
  });
});

describe('finish, pause, feed and kill', () => {
  it('a finish settles the job, unlocks it and writes its end card with usage', () => {
    seat();
    locks = [];
    expect(onRoduzazedFinished(coreReport({ jobId: 'j1', status: 'done', summary: 'Task complete.', outcomeIntent: 'Ship', projectFolder: '/proj', hasSeal: false, usage: { promptTokens: 4, completionTokens: 2, totalTokens: 6, cachedTokens: 0, wakeCount: 2, cost: 0 }, windowLabel: 'main' }), 'main')).toBe(true);
    expect(locks).toEqual([{ locked: false, jobId: 'j1', status: 'done', threadId: 'a1', threadIdB: 'b1', runOwner: 'vantor_host' }]);
    expect(jobSlots('j1')).toBeNull();
    const [card] = cards();
    expect(card.payload).toMatchObject({ status: 'done', summary: 'Task complete.', usage: { total_tokens: 6, wake_count: 2 } });
  });

  it('a second finish changes nothing', () => {
    seat();
    onRoduzazedFinished(coreReport({ jobId: 'j1', status: 'failed', blocker: 'No tests', windowLabel: 'main' }), 'main');
    locks = [];
    expect(onRoduzazedFinished(coreReport({ jobId: 'j1', status: 'done', summary: 'again', windowLabel: 'main' }), 'main')).toBe(false);
    expect(locks).toEqual([]);
    expect(cards().map((item) => item.content)).toEqual(['No tests']);
  });

  it.each<[string, Record<string, unknown>, boolean]>([
    ['another window\u2019s finish', { windowLabel: 'workspace-2' }, false],
    ['an unlabelled finish of a job this window has bound', {}, true],
  ])('%s', (_name, extra, handled) => {
    seat();
    locks = [];
    expect(onRoduzazedFinished(coreReport({ jobId: 'j1', status: 'done', summary: 'x', ...extra }), 'main')).toBe(handled);
    expect(cards()).toHaveLength(handled ? 1 : 0);
    expect(locks).toHaveLength(handled ? 1 : 0);
  });

  it('an unlabelled finish of a job bound elsewhere is not this window\u2019s', () => {
    expect(onRoduzazedFinished(coreReport({ jobId: 'j9', threadId: 'a9', status: 'done' }), 'main')).toBe(false);
    expect(threadFeedItems('a9')).toEqual([]);
  });

  it('a paused finish keeps the job bound and locked; once the end is written a pause changes nothing', () => {
    seat();
    locks = [];
    onRoduzazedFinished(coreReport({ jobId: 'j1', status: 'paused', summary: 'Paused. Quorvex disconnected.', pauseReason: 'disconnect', hasSeal: true, outcomeIntent: 'Ship', projectFolder: '/proj' }), 'main');
    expect(jobSlots('j1')).toEqual({ a: 'a1', b: 'b1' });
    expect(locks[0]).toMatchObject({ locked: true, status: 'paused', threadId: 'a1', threadIdB: 'b1', outcomeIntent: 'Ship', projectFolder: '/proj' });
    expect(cards()[0].payload).toMatchObject({ status: 'paused', pauseReason: 'disconnect', hasSeal: true });
    onRoduzazedFinished(coreReport({ jobId: 'j1', status: 'cancelled', summary: 'Cancelled.' }), 'main');
    locks = [];
    expect(onRoduzazedPaused(coreReport({ kind: 'codingRoduzazedPaused', status: 'paused', jobId: 'j1', summary: 'late pause', windowLabel: 'main' }), 'main')).toBe(false);
    expect(onRoduzazedFinished(coreReport({ jobId: 'j1', status: 'paused', windowLabel: 'main' }), 'main')).toBe(false);
    expect(locks).toEqual([]);
    expect(cards().map((item) => (item.payload as { status: string }).status)).toEqual(['cancelled']);
  });

  it('a pause is read only under the keys the core writes: another spelling is a fault, and nothing is written', () => {
    seat();
    locks = [];
    const snake = { ...coreReport({ kind: 'codingRoduzazedPaused', status: 'paused', jobId: 'j1', summary: 'Paused.', windowLabel: 'main' }), outcome_intent: 'Ship' };
    expect(() => onRoduzazedPaused(snake, 'main')).toThrow("The core's RoduzazedJobReport has a key its record does not name: outcome_intent");
    expect(() => onRoduzazedPaused({ jobId: 'j1', summary: 'Paused.', windowLabel: 'main' }, 'main')).toThrow("The core's RoduzazedJobReport lacks a key its record requires");
    expect(locks).toEqual([]);
    expect(cards()).toEqual([]);
  });

  it('a pause event writes the paused bookend and a paused lock', () => {
    seat();
    locks = [];
    expect(onRoduzazedPaused(coreReport({ kind: 'codingRoduzazedPaused', status: 'paused', jobId: 'j1', summary: 'Paused by you.', windowLabel: 'main' }), 'main')).toBe(true);
    expect(locks[0]).toMatchObject({ locked: true, status: 'paused' });
    expect(cards()[0]).toMatchObject({ id: 'a1:roduzazed-session:j1:bookend', content: 'Paused by you.' });
  });

  it('a release with a pause keeps the lock; any other status settles and unlocks', () => {
    seat();
    locks = [];
    onRoduzazedNotify('release', coreRelease('j1', { status: 'paused' }));
    expect(settledJobs.has('j1')).toBe(false);
    expect(locks).toEqual([{ locked: true, jobId: 'j1', status: 'paused', threadId: 'a1', threadIdB: 'b1', runOwner: 'vantor_host' }]);
    onRoduzazedNotify('release', coreRelease('j1', { status: 'blocked', threadId: 'a1' }));
    expect(settledJobs.has('j1')).toBe(true);
    expect(locks[1]).toMatchObject({ locked: false, status: 'blocked' });
    // Read only as the core writes it: a thread named beside the job, as no build wrote it, is a fault.
    expect(() => onRoduzazedNotify('release', { ...coreRelease('', { status: 'done' }), threadId: 'a1' })).toThrow("The core's ReleaseNotice has a key its record does not name: threadId");
    expect(locks).toHaveLength(2);
  });

  it('the wake feed reaches a bound job\u2019s thread and finishes its planning step; settled or foreign jobs are ignored', () => {
    seat();
    onRoduzazedNotify('begin_prep', coreBeginPrep({ jobId: 'j1' }));
    expect(threadPrepStep('a1', 'planning')?.phase).toBe('running');
    const record = assistantItem({ threadId: '', assistantId: 'w1', contentFragment: 'Hi' });
    expect(onRoduzazedFeed({ ...record, windowLabel: 'workspace-2' }, 'main')).toBe(false);
    expect(onRoduzazedFeed({ ...record, jobId: 'j7' }, 'main')).toBe(false);
    expect(onRoduzazedFeed(record, 'main')).toBe(true);
    expect(threadFeedItems('a1').find((item) => item.id === 'w1')?.content).toBe('Hi');
    expect(threadPrepStep('a1', 'planning')?.phase).toBe('done');
    onRoduzazedNotify('release', coreRelease('j1', { status: 'done' }));
    expect(onRoduzazedFeed({ ...record, contentFragment: ' again' }, 'main')).toBe(false);
    expect(threadFeedItems('a1').find((item) => item.id === 'w1')?.content).toBe('Hi');
  });

  describe('questions of a killed job', () => {
    const question = [{ id: 'q', prompt: 'Which page?', options: [{ id: 'a', label: 'Login' }, { id: 'b', label: 'Signup' }] }];
    /** A question of the job's turn, as the core's ask tool sends it; its reply once answered. */
    async function ask(jobId: string, turnId: string, requestId: string) {
      handleHostTurnRequest({ requestId, action: 'host_turn_ask', body: { threadId: 'a1', turnId, jobId, mode: 'roduzazed', roduzazedDriven: true, questions: question } });
      await settle();
      const reply = shell.calls.find((call) => call.cmd === 'vantor_host_turn_reply' && (call.args.request as { requestId: string }).requestId === requestId);
      return reply ? (reply.args.request as { payload: Record<string, unknown> }).payload : undefined;
    }
    /** The core pausing the job (on the app's exit): the kill reaches both of the window's responders. */
    const pause = (jobId: string) => {
      const kill = { jobIds: [jobId], targets: [{ jobId, threadId: 'a1', runOwner: 'vantor_host', reason: 'pause' }] };
      applyHostTurnKill(kill);
      onJobKill(kill);
    };

    it('a paused job\u2019s turn that asks after the kill shows nothing and hears it was cancelled; attached again, its turns ask as before', async () => {
      await request('attach', attachBody);
      // Before the pause a question shows and is answered.
      expect(await ask('j1', 't1', 'q1')).toBeUndefined();
      expect(listHumanGates()).toHaveLength(1);
      resolveHumanGate(listHumanGates()[0].gateId, { q: { type: 'option', optionIds: ['a'] } });
      await settle();
      pause('j1');
      // The running turn asks once more before it stops: no question shows, the core hears the turn was cancelled.
      expect(await ask('j1', 't1', 'q2')).toEqual({ ok: false, error: 'Coding turn was cancelled.', status: 'cancelled' });
      expect(listHumanGates()).toHaveLength(0);
      // Another job's turn is not touched by the kill.
      expect(await ask('j9', 't9', 'q3')).toBeUndefined();
      expect(listHumanGates()).toHaveLength(1);
      resolveHumanGate(listHumanGates()[0].gateId, { q: { type: 'option', optionIds: ['b'] } });
      await settle();
      // Resumed: the core attaches the job again and its next turn's question shows.
      await request('attach', { ...attachBody, resume: true });
      expect(await ask('j1', 't2', 'q4')).toBeUndefined();
      expect(listHumanGates().map((gate) => gate.turnId)).toEqual(['t2']);
      resolveHumanGate(listHumanGates()[0].gateId, { q: { type: 'option', optionIds: ['a'] } });
      await settle();
      const answered = shell.calls.filter((call) => call.cmd === 'vantor_host_turn_reply').map((call) => call.args.request as { requestId: string; payload: { ok: boolean } });
      expect(answered.filter((reply) => reply.requestId.startsWith('q')).map((reply) => [reply.requestId, reply.payload.ok])).toEqual([['q1', true], ['q2', false], ['q3', true], ['q4', true]]);
    });

    it('a long session remembers as many kills after 600 jobs as after 300, and still refuses the newest killed job\u2019s question', async () => {
      for (let n = 1; n <= 300; n += 1) pause(`job-${n}`);
      const after300 = killedJobIds.size;
      for (let n = 301; n <= 600; n += 1) pause(`job-${n}`);
      expect(killedJobIds.size).toBe(after300);
      expect(await ask('job-600', 't600', 'q600')).toMatchObject({ ok: false, status: 'cancelled' });
      expect(listHumanGates()).toHaveLength(0);
    });
  });

  it('a kill pauses targets that name a pause and cancels those that name a cancel', () => {
    seat('j1');
    bindFromSeated(coreSeated({ jobId: 'j2', threadId: 'a2', threadIdB: 'b2' }));
    locks = [];
    onJobKill({ jobIds: ['j1', 'j2'], targets: [target('j1', 'pause'), target('j2', 'cancel', 'a2')] });
    expect(stoppedJobs.has('j1')).toBe(false);
    expect(stoppedJobs.has('j2')).toBe(true);
    expect(locks).toEqual([{ locked: false, jobId: 'j2', status: 'cancelled', runOwner: 'vantor_host', threadId: 'a2', threadIdB: 'b2' }]);
    onJobKill({ jobIds: ['j1'], targets: [target('j1', 'cancel')] });
    expect(stoppedJobs.has('j1')).toBe(true);
  });

  // The kill is the core's record of it: the jobs paused at exit keep their place, to resume at the next start,
  // over a pause, a second pause and the kill of the next run; a target off the record (no owner, a reason the
  // core never gives, no targets) stops nothing, and is told outside a production build.
  it('a job paused by a kill, at exit too, stays the window\'s, and a kill off the core record stops nothing', () => {
    seat('j1');
    locks = [];
    for (const stray of [
      { jobIds: ['j1'], targets: [{ jobId: 'j1', reason: 'cancel' }] },
      { jobIds: ['j1'], targets: [{ ...target('j1', 'cancel'), reason: 'user' }] },
      { jobIds: ['j1'] },
      { job_ids: ['j1'], targets: [target('j1', 'cancel')] },
    ]) {
      expect(() => onJobKill(stray)).toThrow('The core\'s "vantor://host-turn-kill" event has none of the shapes of its record HostTurnKill');
      expect(stoppedJobs.has('j1')).toBe(false);
    }
    onJobKill({ jobIds: ['j1'], targets: [target('j1', 'pause', 'a1')] });
    onJobKill({ jobIds: ['j1'], targets: [target('j1', 'pause', 'a1')] });
    expect(stoppedJobs.has('j1')).toBe(false);
    expect(locks).toEqual([]);
    onJobKill({ jobIds: ['j1'], targets: [target('j1', 'cancel', 'a1')] });
    expect(stoppedJobs.has('j1')).toBe(true);
    expect(locks.map((lock) => lock.status)).toEqual(['cancelled']);
  });
});
