import { describe, expect, it } from 'vitest';

import { hydrateThreadFeed, resetThreadFeedsForTests, threadActiveRun, threadFeedItems } from '../../../src/feed/feedStore';
import { listHumanGates, resolveHumanGate } from '../../../src/turn/gates/humanGates';
import { applyFeedRecord } from '../../../src/turn/hostTurn/feedRecords';
import { startRequest } from '../../../src/turn/hostTurn/hostTurnCommands';
import { hostTurnContext, shownTurnError, transportCode } from '../../../src/turn/hostTurn/hostTurnContext';
import { applyHostTurnKill } from '../../../src/turn/hostTurn/HostTurnListener';
import { resetHostTurnRunsForTests, sealedHostTurns } from '../../../src/turn/hostTurn/hostTurnRuns';
import { handleNotify, sealHostTurn } from '../../../src/turn/hostTurn/notices';
import { handleHostTurnRequest } from '../../../src/turn/hostTurn/requests';
import { slimToolEvent } from '../../../src/feed/toolSlimming';
import { getLiveSlot } from '../../../src/turn/liveSlots';
import { lookupPhrase } from '../../../src/turn/tools/toolFaces';
import type { ToolEvent } from '../../../src/turn/tools/toolEvents';
import { setChatYolo } from '../../../src/turn/turnSettings';
import { approvalWords } from '../../../src/views/chat/gates/GateViews';
import { workspaceStore } from '../../../src/workspace/store';
import { keepHostTurnStage } from '../../support/hostTurnStage';
import { settle } from '../../support/scriptedShell';
import { coreSeal } from '../../support/hostTurnSeals';

const stage = keepHostTurnStage('c1');

const head = { threadId: 'c1', turnId: 't1', sessionId: 's1', assistantLiveId: 'assistant_t1' };
const feed = (delta: Record<string, unknown>, extra: Record<string, unknown> = {}) => applyFeedRecord({ ...head, ...extra, delta });
const open = (text = 'Please fix it') => handleNotify({ action: 'host_turn_context', body: { ...head, text } });
const replies = () => stage.shell.calls.filter((call) => call.cmd === 'vantor_host_turn_reply').map((call) => call.args.request as { requestId: string; payload: Record<string, unknown> });

describe('the turn context', () => {
  it.each<[string, Record<string, unknown>, Record<string, unknown>]>([
    ['camel case first', { threadId: ' c ', thread_id: 'x', turnId: 't', wakeIndex: 3 }, { threadId: 'c', turnId: 't', wakeIndex: 3, assistantLiveId: 'assistant_t', mode: 'human', roduzazedSlot: '' }],
    // The core writes its heads in camel case alone: snake-case keys are not read.
    [
      'snake case, which the core does not write',
      { thread_id: 'c', turn_id: 't', session_id: 's', assistant_live_id: 'a', job_id: 'j', roduzazed_slot: 'b', workspace_root: '/w', via_roduzazed: true },
      { threadId: '', turnId: '', sessionId: '', assistantLiveId: '', jobId: '', roduzazedSlot: '', workspaceRoot: '', viaRoduzazed: false },
    ],
    ['every head key the core writes', { threadId: 'c', turnId: 't', sessionId: 's', assistantLiveId: 'a', jobId: 'j', roduzazedDriven: true, roduzazedSlot: 'b', workspaceRoot: '/w', viaRoduzazed: true }, { threadId: 'c', turnId: 't', sessionId: 's', assistantLiveId: 'a', jobId: 'j', mode: 'roduzazed', roduzazedSlot: 'b', workspaceRoot: '/w', viaRoduzazed: true }],
    ['a Roduzazed turn', { mode: 'RODUZAZED', roduzazedSlot: 'B' }, { mode: 'roduzazed', roduzazedDriven: true, roduzazedSlot: 'b', wakeIndex: 1, assistantLiveId: '' }],
    ['a proxied message', { viaRoduzazed: true, roduzazedDriven: true }, { viaRoduzazed: true, roduzazedSlot: 'a' }],
  ])('%s', (_name, body, expected) => {
    expect(hostTurnContext(body)).toMatchObject(expected);
  });

  it('the start request keeps its keys in order and leaves out absent ones', () => {
    expect(Object.keys(startRequest({ threadId: ' c1 ', text: 'hi', workspaceRoot: '/p', modelContent: 'hi', attachedPaths: [' ', '/a'], llm: {} }))).toEqual([
      'threadId', 'text', 'mode', 'workspaceRoot', 'llm', 'attachedPaths',
    ]);
  });
});

describe('feed records', () => {
  it('a record without a turn id changes nothing', () => {
    applyFeedRecord({ threadId: 'c1', delta: { kind: 'assistant', content: 'hello' } });
    expect(getLiveSlot('c1', 'assistant')).toBeNull();
    expect(threadFeedItems('c1')).toHaveLength(0);
  });

  it('opening paints the user message and the pending reply, once', async () => {
    await open();
    await open();
    expect(threadFeedItems('c1').map((item) => [item.id, item.type, item.content])).toEqual([
      ['t1:user', 'user', 'Please fix it'],
      ['assistant_t1', 'text', ''],
    ]);
    expect(threadFeedItems('c1')[1].metadata).toMatchObject({ pending: true, streaming: true, feedLane: 'durable' });
    expect(threadActiveRun('c1').turnId).toBe('t1');
  });

  it('fragments append, and a non-fragment delta with blank content keeps the slot\u2019s text', () => {
    feed({ kind: 'assistant', content: 'Hel', fragment: true });
    feed({ kind: 'assistant', content: 'lo', fragment: true });
    expect(getLiveSlot('c1', 'assistant')?.content).toBe('Hello');
    feed({ kind: 'assistant', content: '  ', fragment: false });
    expect(getLiveSlot('c1', 'assistant')?.content).toBe('Hello');
    feed({ kind: 'assistant', content: 'Whole', fragment: false });
    expect(getLiveSlot('c1', 'assistant')?.content).toBe('Whole');
  });

  it('reply text clears the reasoning slot; reasoning has its own slot per wake', () => {
    feed({ kind: 'reasoning', content: 'Thinking', fragment: true }, { wakeIndex: 2 });
    expect(getLiveSlot('c1', 'reasoning')).toMatchObject({ id: 't1:wake:2:reasoning', content: 'Thinking' });
    feed({ kind: 'assistant', content: 'Answer', fragment: true });
    expect(getLiveSlot('c1', 'reasoning')).toBeNull();
    // The transcript keeps what the model reasoned, as an item of the turn.
    expect(threadFeedItems('c1').find((item) => item.id === 't1:wake:2:reasoning')).toMatchObject({
      content: 'Thinking',
      turnId: 't1',
      metadata: { liveKind: 'reasoning' },
    });
  });

  it('revealComplete commits the reply and clears the slot; a later attempt_start finds it empty and only re-marks the run', async () => {
    await open();
    feed({ kind: 'assistant', content: 'Done.', fragment: true, reveal: true, ingestClosed: true, revealComplete: true });
    expect(getLiveSlot('c1', 'assistant')).toBeNull();
    const reply = threadFeedItems('c1').find((item) => item.id === 'assistant_t1');
    expect(reply).toMatchObject({ content: 'Done.', metadata: { streaming: false, pending: false } });
    feed({ kind: 'attempt_start' }, { llm: { model: 'local/m' } });
    expect(threadFeedItems('c1').filter((item) => item.id === 'assistant_t1')).toHaveLength(1);
    expect(threadFeedItems('c1').find((item) => item.id === 'assistant_t1')?.content).toBe('Done.');
    expect(threadActiveRun('c1')).toEqual({ turnId: 't1', model: 'local/m' });
  });

  it('attempt_start commits text still held in the slot', async () => {
    await open();
    feed({ kind: 'assistant', content: 'Partial', fragment: true });
    feed({ kind: 'attempt_start' });
    expect(threadFeedItems('c1').find((item) => item.id === 'assistant_t1')?.content).toBe('Partial');
  });

  it('tool results are slimmed, stamped with the wake, and internal ones skipped', () => {
    feed(
      {
        kind: 'tool_results',
        events: [
          { id: 'call_new', name: 'files_create_new', status: 'done', args: { path: 'a.md', content: 'x'.repeat(50) } },
          { id: 'hidden', name: 'workspace_query', status: 'done', observation: { internalOnly: true } },
          { name: 'no id' },
        ],
      },
      { wakeIndex: 2 },
    );
    const items = threadFeedItems('c1');
    expect(items.map((item) => item.id)).toEqual(['call_new']);
    expect(items[0]).toMatchObject({ type: 'tool', role: 'assistant', turnId: 't1', args: { path: 'a.md', contentChars: 50 }, metadata: { wakeIndex: 2 } });
    expect(items[0].args).not.toHaveProperty('content');
  });

  it('abandon_running_paints removes the painted ids', () => {
    feed({ kind: 'paint_face', face: { id: 'f1', name: 'workspace_read_files', status: 'running' } });
    feed({ kind: 'abandon_running_paints', ids: ['f1'] });
    expect(threadFeedItems('c1')).toHaveLength(0);
  });
});

describe('approvals and questions', () => {
  const flightFace = { id: 'call_edit', name: 'files_make_edits', status: 'running', observation: { mutationFlight: { mutationFlightId: 'call_edit', editCount: 1, files: [{ path: 'src/app.ts' }] } } };

  it('a face with a flight opens the bar before the core asks; the request joins the gate and approving answers it', async () => {
    await open();
    feed({ kind: 'paint_face', face: flightFace });
    expect(listHumanGates()).toHaveLength(1);
    expect(listHumanGates()[0].operation).toMatchObject({ id: 'call_edit', paths: [] });
    handleHostTurnRequest({ requestId: 'r1', action: 'host_turn_file_edit_approval', body: { ...head, operationId: 'call_edit', toolId: 'call_edit', toolName: 'files_make_edits', paths: ['/src/app.ts'], targetCount: 1 } });
    await settle();
    expect(listHumanGates()).toHaveLength(1);
    expect(listHumanGates()[0].operation).toMatchObject({ paths: ['/src/app.ts'], targetCount: 1 });
    resolveHumanGate(listHumanGates()[0].gateId, { approved: true });
    await settle();
    expect(replies()).toEqual([{ requestId: 'r1', payload: { ok: true, approved: true, reason: '' } }]);
  });

  it('the face of the finished call names its files in the row before the core asks; the request then names them, counted once', async () => {
    await open();
    const painted = (paths: string[], streamIndex?: number) =>
      feed({
        kind: 'paint_face',
        face: { ...flightFace, ...(streamIndex === undefined ? {} : { metadata: { streamIndex } }), observation: { mutationFlight: { mutationFlightId: 'call_edit', editCount: paths.length, files: paths.map((path) => ({ path })), nominatedPaths: paths } } },
      });
    painted(['src/ap'], 0);
    expect(approvalWords(listHumanGates()[0])).toMatchObject({ kind: '1 edit', body: '1 file' });
    painted(['src/app.ts', 'src/lib/util.ts']);
    expect(listHumanGates()).toHaveLength(1);
    expect(listHumanGates()[0].operation).toMatchObject({ paths: [], targetCount: 0 });
    expect(approvalWords(listHumanGates()[0])).toEqual({ kind: '2 edits', body: 'app.ts, util.ts', tooltip: 'src/app.ts\nsrc/lib/util.ts' });
    handleHostTurnRequest({ requestId: 'r1', action: 'host_turn_file_edit_approval', body: { ...head, operationId: 'call_edit', toolId: 'call_edit', toolName: 'files_make_edits', paths: ['/src/app.ts', '/src/lib/util.ts'], targetCount: 2 } });
    await settle();
    expect(listHumanGates()).toHaveLength(1);
    expect(approvalWords(listHumanGates()[0])).toEqual({ kind: '2 edits', body: 'app.ts, util.ts', tooltip: '/src/app.ts\n/src/lib/util.ts' });
    resolveHumanGate(listHumanGates()[0].gateId, { approved: true });
    await settle();
    expect(replies()).toEqual([{ requestId: 'r1', payload: { ok: true, approved: true, reason: '' } }]);
  });

  it('paths painted from arguments still streaming never reach the bar: only the finished call names the file', async () => {
    await open();
    for (const partial of ['inve', 'inventory', 'inventory/repo', 'inventory/report.py']) {
      feed({ kind: 'paint_face', face: { ...flightFace, metadata: { streamIndex: 0 }, observation: { mutationFlight: { mutationFlightId: 'call_edit', editCount: 1, files: [{ path: partial }], nominatedPaths: [partial] } } } });
    }
    expect(listHumanGates()).toHaveLength(1);
    expect(approvalWords(listHumanGates()[0])).toMatchObject({ kind: '1 edit', body: '1 file' });
    handleHostTurnRequest({ requestId: 'r1', action: 'host_turn_file_edit_approval', body: { ...head, operationId: 'call_edit', toolId: 'call_edit', toolName: 'files_make_edits', paths: ['inventory/report.py'], targetCount: 1 } });
    await settle();
    expect(listHumanGates()).toHaveLength(1);
    expect(approvalWords(listHumanGates()[0])).toMatchObject({ kind: '1 edit', body: 'report.py' });
  });

  it('an edit of a file the policy blocks or hides opens no approval, also while its path streams; its result withdraws an early one', async () => {
    await open();
    const before = workspaceStore.get();
    const policy = (hiddenPaths: string[], editBlockedPaths: string[]) => workspaceStore.publish({ ...before, aiFilePolicy: { hiddenPaths, editBlockedPaths, editBlockedRangesByPath: {} }, desktopWorkspace: { active: true, rootPath: '/work/ledger' } });
    policy(['/secret'], ['/rates.py']);
    try {
      const paint = (id: string, path: string) =>
        feed({ kind: 'paint_face', face: { ...flightFace, id, observation: { mutationFlight: { mutationFlightId: id, editCount: 1, files: path ? [{ path }] : [], nominatedPaths: path ? [path] : [] } } } });
      const cases: [string, string[], number][] = [
        ['a blocked file, streamed', ['', 'r', 'rat', 'rates.py'], 0],
        ['a blocked file named from the root', ['/work/le', '/work/ledger/rates.py'], 0],
        ['a file in a hidden folder', ['secret/', 'secret/key.txt'], 0],
        ['a file the policy leaves', ['rat', 'ratings.py'], 1],
      ];
      for (const [name, paths, gates] of cases) {
        const id = `call_${name.replace(/\W+/g, '_')}`;
        for (const path of paths) paint(id, path);
        expect(listHumanGates().filter((gate) => gate.operation?.id === id), name).toHaveLength(gates);
      }
      // An edit opened early that the core then settled without asking: its result takes the approval away.
      policy([], []);
      paint('call_early', 'notes.md');
      expect(listHumanGates().map((gate) => gate.operation?.id)).toContain('call_early');
      feed({ kind: 'tool_results', events: [{ id: 'call_early', name: 'files_make_edits', status: 'error', result: 'Refused.' }] });
      expect(listHumanGates().map((gate) => gate.operation?.id)).not.toContain('call_early');
    } finally {
      workspaceStore.publish(before);
    }
  });

  it.each<[string, Record<string, unknown>, boolean, Record<string, unknown>]>([
    ['a new file needs no approval', { operationId: 'c', toolId: 'c', toolName: 'files_create_new', paths: ['a.ts'], targetCount: 1 }, false, { ok: true, approved: true, reason: 'not_file_edit' }],
    ['YOLO answers at once', { operationId: 'c', toolId: 'c', toolName: 'files_make_edits', paths: ['a.ts'], targetCount: 1 }, true, { ok: true, approved: true, reason: 'yolo_mode' }],
    ['a Roduzazed turn answers at once', { operationId: 'c', toolId: 'c', toolName: 'files_make_edits', paths: ['a.ts'], targetCount: 1, mode: 'roduzazed' }, false, { ok: true, approved: true, reason: 'roduzazed_yolo' }],
    // The ask is read as the core writes it: one without an operation id, or an id, a tool or paths under keys it
    // never writes, opens no approval, and outside a production build the core hears the key it lacks.
    [
      'without an operation id the ask fails, naming it',
      { toolName: 'files_make_edits' },
      false,
      { ok: false, error: "The core's EditApprovalAsk lacks a key its record requires: the payload lacks operationId", status: 'failed' },
    ],
    [
      'an ask under keys the core never writes fails, naming the first it lacks',
      { id: 'c', action: 'files_make_edits', mutationFlight: { paths: ['a.ts'] }, args: { path: 'a.ts' } },
      false,
      { ok: false, error: "The core's EditApprovalAsk lacks a key its record requires: the payload lacks operationId", status: 'failed' },
    ],
  ])('%s', async (_name, body, yolo, payload) => {
    if (yolo) setChatYolo('c1', true);
    handleHostTurnRequest({ requestId: 'r2', action: 'host_turn_file_edit_approval', body: { ...head, ...body } });
    await settle();
    expect(listHumanGates()).toHaveLength(0);
    expect(replies()).toEqual([{ requestId: 'r2', payload }]);
  });

  it('rejecting answers not approved with the reason', async () => {
    handleHostTurnRequest({ requestId: 'r3', action: 'host_turn_file_edit_approval', body: { ...head, operationId: 'e', toolId: 'e', toolName: 'file.edit', paths: ['a.ts'], targetCount: 1 } });
    await settle();
    resolveHumanGate(listHumanGates()[0].gateId, { approved: false, reason: 'user_rejected' });
    await settle();
    expect(replies()[0].payload).toEqual({ ok: true, approved: false, reason: 'user_rejected' });
  });

  it('a kill of the turn releases its approval: the core hears it was aborted', async () => {
    handleHostTurnRequest({ requestId: 'r4', action: 'host_turn_file_edit_approval', body: { ...head, operationId: 'e', toolId: 'e', toolName: 'file.edit', paths: ['a.ts'], targetCount: 1 } });
    await settle();
    applyHostTurnKill({ chatIds: ['c1'], threadIds: ['c1'], turnId: 't1', turn_id: 't1' });
    await settle();
    expect(listHumanGates()).toHaveLength(0);
    expect(replies()[0].payload).toEqual({ ok: false, approved: false, reason: 'aborted', status: 'cancelled' });
  });

  it('a kill naming the chat and the turn only under their other spellings releases nothing', async () => {
    handleHostTurnRequest({ requestId: 'r5', action: 'host_turn_file_edit_approval', body: { ...head, operationId: 'e', toolId: 'e', toolName: 'file.edit', paths: ['a.ts'], targetCount: 1 } });
    await settle();
    applyHostTurnKill({ chatIds: [], threadIds: ['c1'], turn_id: 't1' });
    await settle();
    expect(listHumanGates()).toHaveLength(1);
    expect(replies()).toEqual([]);
    applyHostTurnKill({ chatIds: ['c1'], threadIds: ['c1'], turnId: 't1', turn_id: 't1' });
    await settle();
    expect(listHumanGates()).toHaveLength(0);
    expect(replies()[0].payload).toEqual({ ok: false, approved: false, reason: 'aborted', status: 'cancelled' });
  });

  it('questions are answered with the answers; invalid ones fail with their message', async () => {
    const options = [{ id: 'a', label: 'A' }, { id: 'b', label: 'B' }];
    handleHostTurnRequest({ requestId: 'q1', action: 'host_turn_ask', body: { ...head, questions: [{ id: 'q', prompt: 'Which?', options }] } });
    handleHostTurnRequest({ requestId: 'q2', action: 'host_turn_ask', body: { ...head, questions: [] } });
    await settle();
    resolveHumanGate(listHumanGates()[0].gateId, { q: { type: 'option', optionIds: ['b'] } });
    await settle();
    expect(replies()).toEqual([
      { requestId: 'q2', payload: { ok: false, error: 'ask_question requires at least one question.', status: 'failed' } },
      { requestId: 'q1', payload: { ok: true, answers: { q: { type: 'option', optionIds: ['b'] } } } },
    ]);
  });

  it('a question sent again while it waits (the page said it was ready twice) shows once and is answered once', async () => {
    const request = { requestId: 'q3', action: 'host_turn_ask', body: { ...head, questions: [{ id: 'q', prompt: 'Which?', options: [{ id: 'a', label: 'A' }, { id: 'b', label: 'B' }] }] } };
    expect(handleHostTurnRequest(request)).toBe(true);
    expect(handleHostTurnRequest(request)).toBe(true);
    await settle();
    expect(listHumanGates()).toHaveLength(1);
    resolveHumanGate(listHumanGates()[0].gateId, { q: { type: 'option', optionIds: ['a'] } });
    await settle();
    expect(replies()).toEqual([{ requestId: 'q3', payload: { ok: true, answers: { q: { type: 'option', optionIds: ['a'] } } } }]);
  });

  it('requests without an id or of another action are left to others', () => {
    expect(handleHostTurnRequest({ action: 'host_turn_ask', body: {} })).toBe(false);
    expect(handleHostTurnRequest({ requestId: 'x', action: 'roduzazed_coding', body: {} })).toBe(false);
    // The core sends no desk-opening request; the window's folder opens through its own commands only.
    expect(handleHostTurnRequest({ requestId: 'y', action: 'open_desk', body: { rootPath: '/srv/site' } })).toBe(false);
  });
});

describe('the seal', () => {
  it('writes the final metadata onto the reply, and a second seal is skipped', async () => {
    await open();
    feed({ kind: 'assistant', content: 'All done.', fragment: true });
    const first = await sealHostTurn(coreSeal({ ...head, status: 'turn_complete', assistantText: 'All done.', aggregateUsage: { prompt_tokens: 10, completion_tokens: 4, total_tokens: 14, cached_tokens: 0, cost: 0 } }));
    expect(first).toMatchObject({ ok: true, status: 'turn_complete', turnId: 't1', error: null, turnReceipt: { mutationReceipts: [] } });
    const reply = threadFeedItems('c1').find((item) => item.id === 'assistant_t1')!;
    expect(reply.content).toBe('All done.');
    expect(reply.metadata).toMatchObject({ streaming: false, pending: false, usage: { total_tokens: 14, fresh_prompt_tokens: 10 } });
    expect(reply.metadata?.turnCompletedAt).toBeTruthy();
    expect(getLiveSlot('c1', 'assistant')).toBeNull();
    expect(threadActiveRun('c1').turnId).toBe('');
    expect(await sealHostTurn(coreSeal({ ...head, status: 'turn_complete' }))).toEqual({ ok: true, skippedDuplicate: true });
  });

  it("a long chat's window remembers as many seals after 600 turns as after 300, and still skips a recent turn's repeated seal", async () => {
    const turn = async (n: number) => {
      const at = { ...head, turnId: `t${n}`, sessionId: `s${n}`, assistantLiveId: `assistant_t${n}` };
      await handleNotify({ action: 'host_turn_context', body: { ...at, text: `Turn ${n}` } });
      applyFeedRecord({ ...at, delta: { kind: 'assistant', content: `Reply ${n}.`, fragment: true } });
      expect(await sealHostTurn(coreSeal({ ...at, status: 'turn_complete', assistantText: `Reply ${n}.` }))).toMatchObject({ ok: true, turnId: `t${n}` });
      return at;
    };
    for (let n = 1; n <= 300; n += 1) await turn(n);
    const after300 = sealedHostTurns.size;
    for (let n = 301; n <= 600; n += 1) await turn(n);
    expect(sealedHostTurns.size).toBe(after300);
    // The newest turns' repeated seals are skipped as before, and the reply they sealed is left as it was.
    for (const n of [600, 500, 400]) {
      const at = { ...head, turnId: `t${n}`, sessionId: `s${n}`, assistantLiveId: `assistant_t${n}` };
      const before = threadFeedItems('c1').find((item) => item.id === `assistant_t${n}`);
      expect(await sealHostTurn(coreSeal({ ...at, status: 'failed', error: 'late' }))).toEqual({ ok: true, skippedDuplicate: true });
      expect(threadFeedItems('c1').find((item) => item.id === `assistant_t${n}`)).toBe(before);
    }
  });

  it('a cancelled turn with no reply text stamps the turn\u2019s last item with "Stopped by you."', async () => {
    await open();
    feed({ kind: 'tool_results', events: [{ id: 'call_r', name: 'workspace_read_files', status: 'done' }] });
    const answer = await sealHostTurn(coreSeal({ ...head, status: 'cancelled' }));
    expect(answer).toMatchObject({ status: 'cancelled', error: 'Stopped by you.' });
    const items = threadFeedItems('c1');
    expect(items.find((item) => item.id === 'call_r')?.metadata).toMatchObject({ stopped: true, error: 'Stopped by you.' });
  });

  it('a failed turn shows the transport sentence and keeps the code', async () => {
    await open();
    const answer = await sealHostTurn(coreSeal({ ...head, status: 'failed', error: 'vantor.provider_connect: refused' }));
    expect(answer.error).toBe('Could not reach the provider. Try again.');
    expect(threadFeedItems('c1').find((item) => item.id === 'assistant_t1')?.metadata).toMatchObject({
      error: 'Could not reach the provider. Try again.',
      transportCode: 'provider_connect',
    });
  });

  it.each<[string, string, string]>([
    ['vantor.provider_start_timeout', 'provider_start_timeout', 'The provider did not start a response in time. Try again.'],
    ['vantor.stream.idle_timeout: 30s', 'stream_idle_timeout', 'The provider went silent mid-response. Try again.'],
    ['stream_truncated: eof', 'stream_truncated', 'The provider returned an incomplete response. Try again.'],
    ['provider returned no tool calls or content', 'empty_completion', 'The provider returned an incomplete response. Try again.'],
    ['error decoding response body', 'provider_malformed', 'The provider answered with a reply that could not be read. Try again, or pick another model.'],
    ['request or response body error', 'provider_body', 'The connection dropped while reading the response. Try again.'],
    ['vantor.provider_http: 500', 'provider_http', 'The connection to the provider failed. Try again.'],
    ['vantor.credits_required:OpenRouter', '', 'vantor.credits_required:OpenRouter'],
    ['OpenAI error (404 no endpoints)', '', 'OpenAI error (404 no endpoints)'],
    ['Model said no', '', 'Model said no'],
    ['', '', 'Coding turn failed.'],
  ])('%s', (error, code, shown) => {
    expect(transportCode(error)).toBe(code);
    expect(shownTurnError(error)).toBe(shown);
  });
});

describe('slimming tool events', () => {
  it.each<[string, Record<string, unknown>, Record<string, unknown>]>([
    ['file.create files', { name: 'file.create', args: { files: [{ path: 'a', content: 'abc' }] } }, { files: [{ path: 'a', contentChars: 3 }] }],
    ['file.edit edits', { name: 'file.edit', args: { edits: [{ path: 'a', editable_block_id: 'b1', replacement_text: 'xy', exact_text_to_replace: 'q' }] } }, { edits: [{ editable_block_id: 'b1', path: 'a', replacementChars: 2 }] }],
    ['block edits', { name: 'files.make_edits', args: { blockEdits: [{ editable_block_id: 'b', op: 'replace', content: 'abcd', extra: 1 }] } }, { blockEdits: [{ editable_block_id: 'b', op: 'replace', contentChars: 4 }] }],
    ['a create\u2019s content', { name: 'files_create_new', args: { path: 'a', content: 'hello' } }, { path: 'a', contentChars: 5 }],
    ['an existing count stays', { name: 'files_create_new', args: { path: 'a', content: 'hello', contentChars: 99 } }, { path: 'a', contentChars: 99 }],
  ])('%s', (_name, event, args) => {
    expect(slimToolEvent(event).args).toEqual(args);
  });

  it('file observations lose their bodies', () => {
    const slim = slimToolEvent({ name: 'x', observation: { kind: 'file.edit', files: [{ path: 'a', content: 'abc' }] } });
    expect(slim.observation).toEqual({ kind: 'file.edit', files: [{ path: 'a', contentChars: 3 }] });
  });
});

describe('the reads of a long chat', () => {
  // A read as the core reports it: the file's text in its inspection (whole and in its chunks) and in its seated block.
  const body = (turn: number, lines: number) => Array.from({ length: lines }, (_, i) => `export const stage${i} = (value: number) => value + ${i + turn};`).join('\n');
  const readEvent = (turn: number, lines: number) => {
    const content = body(turn, lines);
    return {
      id: 'call_0',
      name: 'workspace_read_files',
      wireKind: 'inspect',
      status: 'done',
      result: 'Read src/stages.ts.',
      args: { paths: ['src/stages.ts'] },
      observation: {
        kind: 'workspace.read_files',
        summary: 'Read 1 file.',
        inspections: [
          { kind: 'file', status: 'file', path: 'src/stages.ts', line_count: lines, text: `FILE INSPECTED: src/stages.ts\n\n${content}`, full_file_chunks: [{ path: 'src/stages.ts', start_line: 1, end_line: lines, content }], functions: [] },
          { kind: 'file', status: 'miss', path: 'src/gone.ts', text: 'FILE INSPECTED: src/gone.ts\n\nNo such file exists.' },
        ],
        blocks: [{ id: 'b1', path: 'src/stages.ts', start: 1, end: lines, content, completeFile: true }],
        contextBlocks: [],
      },
    };
  };
  const runTurns = async (lines: number) => {
    resetThreadFeedsForTests();
    resetHostTurnRunsForTests();
    for (let turn = 1; turn <= 4; turn += 1) {
      const turnHead = { ...head, turnId: `t${turn}`, assistantLiveId: `assistant_t${turn}` };
      await handleNotify({ action: 'host_turn_context', body: { ...turnHead, text: `Read it, turn ${turn}` } });
      applyFeedRecord({ ...turnHead, delta: { kind: 'tool_results', events: [readEvent(turn, lines)] } });
      applyFeedRecord({ ...turnHead, delta: { kind: 'assistant', content: `Read for turn ${turn}.`, fragment: false, reveal: true, ingestClosed: true, revealComplete: true } });
      await handleNotify({ action: 'seal_host_turn', body: coreSeal({ ...turnHead, status: 'turn_complete', assistantText: `Read for turn ${turn}.` }) });
    }
    return threadFeedItems('c1');
  };

  it('keep the card each read shows, not the text it read, over several turns', async () => {
    const items = await runTurns(400);
    const reads = items.filter((item) => item.type === 'tool');
    expect(reads).toHaveLength(4);
    for (const [index, read] of reads.entries()) {
      expect(lookupPhrase(read as ToolEvent)).toBe(lookupPhrase(readEvent(index + 1, 400) as unknown as ToolEvent));
      expect(lookupPhrase(read as ToolEvent)).toBe('Inspected stages.ts');
      expect(JSON.stringify(read)).not.toContain('export const stage');
      expect(read.observation).toMatchObject({
        summary: 'Read 1 file.',
        inspections: [{ path: 'src/stages.ts', status: 'file', line_count: 400, full_file_chunks: [{ path: 'src/stages.ts', end_line: 400 }] }, { path: 'src/gone.ts', status: 'miss' }],
        blocks: [{ id: 'b1', path: 'src/stages.ts', end: 400, completeFile: true }],
      });
    }
  });

  it('come back from a reload as the live turns left them', async () => {
    const live = await runTurns(400);
    // The core's stored feed holds the reads whole; the reloaded page loads it.
    const stored = live.map((item) => (item.type === 'tool' ? { ...item, observation: readEvent(Number(String(item.turnId).slice(1)), 400).observation } : item));
    resetThreadFeedsForTests();
    hydrateThreadFeed('c1', stored);
    const loaded = threadFeedItems('c1');
    expect(loaded.map((item) => item.observation)).toEqual(live.map((item) => item.observation));
    expect(JSON.stringify(loaded)).not.toContain('export const stage');
  });

  it('keep as many bytes a turn whatever the size of the file read', async () => {
    const kept = async (lines: number) => JSON.stringify(await runTurns(lines)).length;
    const small = await kept(10);
    const large = await kept(2000);
    // The lengths written in place of the texts have more digits; nothing else differs.
    expect(large - small).toBeLessThan(200);
  });
});

describe('text the user saw', () => {
  it('a stopped turn keeps the reply text that had streamed in', async () => {
    await open();
    feed({ kind: 'assistant', content: 'Counting: one, two', fragment: true });
    await sealHostTurn(coreSeal({ ...head, status: 'cancelled' }));
    const reply = threadFeedItems('c1').find((item) => item.id === 'assistant_t1');
    expect(reply).toMatchObject({ content: 'Counting: one, two', metadata: { stopped: true, error: 'Stopped by you.' } });
  });
});

describe('a killed turn', () => {
  it('keeps the reply text that had streamed in when the kill comes before the seal', async () => {
    await open();
    feed({ kind: 'assistant', content: 'Half a reply', fragment: true });
    applyHostTurnKill({ chatIds: ['c1'], threadIds: ['c1'], turnId: 't1', turn_id: 't1' });
    await sealHostTurn(coreSeal({ ...head, status: 'cancelled' }));
    expect(threadFeedItems('c1').find((item) => item.id === 'assistant_t1')).toMatchObject({ content: 'Half a reply', metadata: { stopped: true } });
  });

  it('keeps it too when the kill names only the chat', async () => {
    await open();
    feed({ kind: 'assistant', content: 'Counting slowly: one more,', fragment: true });
    applyHostTurnKill({ chatIds: ['c1'], threadIds: ['c1'] });
    expect(getLiveSlot('c1', 'assistant')).toBeNull();
    await sealHostTurn(coreSeal({ ...head, status: 'cancelled' }));
    expect(threadFeedItems('c1').find((item) => item.id === 'assistant_t1')).toMatchObject({ content: 'Counting slowly: one more,', metadata: { stopped: true } });
  });
});

describe('a kill as the core writes it', () => {
  it('is read only under the keys its record names: a stray key fails loudly, and so does a payload of neither shape', () => {
    expect(() => applyHostTurnKill({ chatIds: ['c1'], threadIds: ['c1'], stopped: true })).toThrow('has a key its record does not name: stopped');
    expect(() => applyHostTurnKill({ jobIds: ['j1'], targets: [], reason: 'pause' })).toThrow('has a key its record does not name: reason');
    expect(() => applyHostTurnKill({ chat_ids: ['c1'] })).toThrow(
      'The core\'s "vantor://host-turn-kill" event has none of the shapes of its record HostTurnKill: the payload fits none of its shapes: an object with chatIds, threadIds (the payload lacks chatIds); an object with jobIds, targets (the payload lacks jobIds)',
    );
    expect(() => applyHostTurnKill(null)).toThrow('HostTurnKill');
  });
});
