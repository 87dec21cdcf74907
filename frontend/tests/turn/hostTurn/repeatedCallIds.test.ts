// Providers number their calls per reply, so every turn's edit may come as "call_0": each turn's edit is
// asked for on its own, whichever the decision on an earlier turn's, in the window (the core's ask and an
// approval opened early from the painted edit) and in the browser edition; and the decisions the page keeps
// stay as many however many turns the chat has.
import { describe, expect, it } from 'vitest';

import { approvalDecisionCount, listHumanGates, requestOperationApproval, resolveHumanGate } from '../../../src/turn/gates/humanGates';
import { applyFeedRecord } from '../../../src/turn/hostTurn/feedRecords';
import { handleNotify } from '../../../src/turn/hostTurn/notices';
import { handleHostTurnRequest } from '../../../src/turn/hostTurn/requests';
import { keepHostTurnStage } from '../../support/hostTurnStage';
import { settle } from '../../support/scriptedShell';
import { coreSeal } from '../../support/hostTurnSeals';

const chat = 'c1';
const stage = keepHostTurnStage(chat);
const headOf = (turn: number) => ({ threadId: chat, turnId: `t${turn}`, sessionId: `s${turn}`, assistantLiveId: `assistant_t${turn}` });
const replies = () => stage.shell.calls.filter((call) => call.cmd === 'vantor_host_turn_reply').map((call) => call.args.request as { requestId: string; payload: Record<string, unknown> });

/** One turn whose edit is "call_0": opened, painted (when asked), asked for by the core, answered, sealed. */
async function turnWithEdit(turn: number, answer: { approved: boolean; reason?: string }, painted: boolean): Promise<number> {
  const head = headOf(turn);
  await handleNotify({ action: 'host_turn_context', body: { ...head, text: `Fix it, turn ${turn}` } });
  if (painted) {
    applyFeedRecord({
      ...head,
      delta: { kind: 'paint_face', face: { id: 'call_0', name: 'files_make_edits', status: 'running', observation: { mutationFlight: { mutationFlightId: 'call_0', editCount: 1, files: [{ path: 'src/app.ts' }] } } } },
    });
  }
  handleHostTurnRequest({ requestId: `r${turn}`, action: 'host_turn_file_edit_approval', body: { ...head, operationId: 'call_0', toolId: 'call_0', toolName: 'files_make_edits', paths: ['/src/app.ts'], targetCount: 1 } });
  await settle();
  const asked = listHumanGates().length;
  for (const gate of listHumanGates()) resolveHumanGate(gate.gateId, answer);
  await settle();
  await handleNotify({ action: 'seal_host_turn', body: coreSeal({ ...head, status: 'turn_complete', assistantText: `Turn ${turn} done.` }) });
  await settle();
  return asked;
}

describe('a call id that comes back in a later turn', () => {
  it.each([
    ['asked by the core', false],
    ['painted first, then asked by the core', true],
  ])('is asked for again in every turn of the window (%s), and each turn hears its own answer', async (_name, painted) => {
    const answers = [{ approved: true }, { approved: false, reason: 'user_rejected' }, { approved: true }];
    const asked: number[] = [];
    for (const [index, answer] of answers.entries()) asked.push(await turnWithEdit(index + 1, answer, painted));
    expect(asked).toEqual([1, 1, 1]);
    expect(replies().map((reply) => [reply.requestId, reply.payload.approved])).toEqual([
      ['r1', true],
      ['r2', false],
      ['r3', true],
    ]);
  });

  it('is asked for again in every turn of the browser edition', async () => {
    const first = requestOperationApproval({ id: 'call_0', kind: 'file-edit', toolName: 'files.make_edits', paths: ['a.ts'], targetCount: 1 }, chat, 'b1');
    expect(listHumanGates()).toHaveLength(1);
    resolveHumanGate(listHumanGates()[0].gateId, { approved: true });
    await expect(first).resolves.toMatchObject({ approved: true });
    const second = requestOperationApproval({ id: 'call_0', kind: 'file-edit', toolName: 'files.make_edits', paths: ['a.ts'], targetCount: 1 }, chat, 'b2');
    expect(listHumanGates()).toHaveLength(1);
    resolveHumanGate(listHumanGates()[0].gateId, { approved: false, reason: 'user_rejected' });
    await expect(second).resolves.toMatchObject({ approved: false });
  });

  it('leaves as many decisions kept after many turns as after a few', { timeout: 60000 }, async () => {
    const kept = new Map<number, number>();
    for (let turn = 1; turn <= 40; turn += 1) {
      await turnWithEdit(turn, { approved: true }, turn % 2 === 0);
      if (turn === 4 || turn === 40) kept.set(turn, approvalDecisionCount());
    }
    expect(kept.get(40)).toBe(kept.get(4));
    expect(kept.get(40)).toBeLessThanOrEqual(1);
  });
});
