// @vitest-environment node
import { beforeEach, describe, expect, it } from 'vitest';

import {
  approvePendingForYolo,
  askQuestions,
  DUPLICATE_QUESTIONS,
  listHumanGates,
  NO_QUESTIONS,
  normalizeOperation,
  OPERATION_NEEDS_ID,
  QUESTION_SHAPE,
  requestOperationApproval,
  resetHumanGatesForTests,
  resolveHumanGate,
  subscribeHumanGates,
} from '../../../src/turn/gates/humanGates';
import { setChatYolo } from '../../../src/llm/yoloSwitch';

beforeEach(() => resetHumanGatesForTests({ clock: () => 1000 }));

const edit = (id: string, paths: string[], extra: Record<string, unknown> = {}) => ({ id, kind: 'file-edit', toolName: 'files.make_edits', paths, ...extra });
const options = [
  { id: 'a', label: 'Alpha' },
  { id: 'b', label: 'Beta' },
];

describe('operation records', () => {
  it.each<[string, Record<string, unknown>, string[], number, string]>([
    ['paths in order of preference, without block ids and duplicates', {
      id: 'op', kind: 'file-edit', paths: [' src/a.ts ', ''],
      mutationFlight: { paths: ['src/b.ts'], files: [{ path: 'src/a.ts' }, { path: 'editable_block_id_7' }] },
      args: { edits: [{ path: 'src/c.ts' }], blockEdits: [{ path: 'src/d.ts' }], newFileCreations: [{ path: 'src/e.ts' }], path: 'src/f.ts', paths: ['src/g.ts'] },
    }, ['src/a.ts', 'src/b.ts', 'src/c.ts', 'src/d.ts', 'src/e.ts', 'src/f.ts', 'src/g.ts'], 7, 'src/a.ts, src/b.ts, src/c.ts, src/d.ts, src/e.ts, src/f.ts, src/g.ts'],
    ['args.files before args.edits', { id: 'op', kind: 'file-edit', args: { files: [{ path: 'x' }], edits: [{ path: 'y' }] } }, ['x'], 1, 'x'],
    ['a larger target count stays', { id: 'op', kind: 'file-edit', paths: ['x'], targetCount: 4 }, ['x'], 4, 'x'],
    ['a command keeps its description', { id: 'op', kind: 'command', description: 'npm test' }, [], 0, 'npm test'],
  ])('%s', (_name, raw, paths, targetCount, description) => {
    const operation = normalizeOperation(raw);
    expect(operation.paths).toEqual(paths);
    expect(operation.targetCount).toBe(targetCount);
    expect(operation.description).toBe(description);
  });

  it.each([[{ kind: 'file-edit' }], [{ id: 'x' }], [null]])('without an id or kind it fails: %j', async (raw) => {
    await expect(requestOperationApproval(raw, 'c1', 't1')).rejects.toThrow(OPERATION_NEEDS_ID);
  });
});

describe('approvals', () => {
  it.each<[string, Record<string, unknown>, { approved: boolean; reason: string; note: string }]>([
    ['approve', { approved: true, reason: '' }, { approved: true, reason: '', note: '' }],
    ['reject', { approved: false, reason: 'user_rejected' }, { approved: false, reason: 'user_rejected', note: '' }],
    ['a truthy value that is not true', { approved: 'yes', reason: ' x ', note: ' n ' }, { approved: false, reason: 'x', note: 'n' }],
  ])('%s', async (_name, value, decision) => {
    const asked = requestOperationApproval(edit('op', ['a.ts']), 'c1', 't1');
    const [gate] = listHumanGates();
    expect(gate).toMatchObject({ kind: 'approval', threadId: 'c1', turnId: 't1', createdAt: 1000 });
    expect(gate.gateId).toMatch(/^human-gate-/);
    expect(resolveHumanGate(gate.gateId, value)).toBe(true);
    await expect(asked).resolves.toEqual(decision);
    expect(listHumanGates()).toHaveLength(0);
    expect(resolveHumanGate(gate.gateId, value)).toBe(false);
  });

  it('an operation asked again after the decision gets the same decision without a new bar', async () => {
    const first = requestOperationApproval(edit('op', ['a.ts']), 'c1', 't1');
    resolveHumanGate(listHumanGates()[0].gateId, { approved: true });
    await first;
    const again = requestOperationApproval(edit('op', ['a.ts']), 'c1', 't1');
    expect(listHumanGates()).toHaveLength(0);
    await expect(again).resolves.toMatchObject({ approved: true });
  });

  it('a second request for a pending operation with more paths widens the same row', async () => {
    let told = 0;
    subscribeHumanGates(() => (told += 1));
    const first = requestOperationApproval(edit('op', ['a.ts']), 'c1', 't1');
    const second = requestOperationApproval(edit('op', ['a.ts', 'b.ts'], { targetCount: 3 }), 'c1', 't1');
    expect(second).toBe(first);
    expect(listHumanGates()).toHaveLength(1);
    expect(listHumanGates()[0].operation).toMatchObject({ paths: ['a.ts', 'b.ts'], targetCount: 3, description: 'a.ts, b.ts' });
    expect(told).toBe(2);
    requestOperationApproval(edit('op', ['b.ts']), 'c1', 't1');
    expect(told).toBe(2);
  });

  it('aborting the turn\u2019s signal settles as not approved with reason "aborted" and removes the row', async () => {
    const controller = new AbortController();
    const asked = requestOperationApproval(edit('op', ['a.ts']), 'c1', 't1', controller.signal);
    controller.abort();
    await expect(asked).resolves.toEqual({ approved: false, reason: 'aborted', note: '' });
    expect(listHumanGates()).toHaveLength(0);
  });

  it('the signal of a second request for the same operation aborts it too', async () => {
    const first = requestOperationApproval(edit('op', ['a.ts']), 'c1', 't1');
    const controller = new AbortController();
    requestOperationApproval(edit('op', ['a.ts']), 'c1', 't1', controller.signal);
    controller.abort();
    await expect(first).resolves.toMatchObject({ approved: false, reason: 'aborted' });
  });

  it('a signal already aborted rejects at once', async () => {
    const controller = new AbortController();
    controller.abort();
    await expect(requestOperationApproval(edit('op', ['a.ts']), 'c1', 't1', controller.signal)).rejects.toMatchObject({ name: 'AbortError' });
    expect(listHumanGates()).toHaveLength(0);
  });

  it('YOLO approves every pending edit of that chat at once, except protected ones', async () => {
    const plain = requestOperationApproval(edit('a', ['a.ts']), 'c1', 't1');
    const other = requestOperationApproval(edit('b', ['b.ts']), 'c2', 't2');
    requestOperationApproval(edit('c', ['c.ts'], { requiresApprovalInYolo: true }), 'c1', 't1');
    approvePendingForYolo('c1');
    await expect(plain).resolves.toEqual({ approved: true, reason: 'yolo_mode', note: '' });
    expect(listHumanGates().map((gate) => gate.operation?.id).sort()).toEqual(['b', 'c']);
    resolveHumanGate(listHumanGates().find((gate) => gate.operation?.id === 'b')!.gateId, { approved: false });
    await expect(other).resolves.toMatchObject({ approved: false });
  });

  // The store is loaded by the first turn that can ask (the first script leaves it out): from then on
  // the YOLO switch, whoever turns it, answers the chat's waiting edits, with nothing else loaded.
  it('is the YOLO switch\'s approver from its load, so turning a chat\'s YOLO on answers its waiting edits', async () => {
    const waiting = requestOperationApproval(edit('a', ['a.ts']), 'c9', 't1');
    const kept = requestOperationApproval(edit('b', ['b.ts'], { requiresApprovalInYolo: true }), 'c9', 't1');
    setChatYolo('c9', true);
    await expect(waiting).resolves.toEqual({ approved: true, reason: 'yolo_mode', note: '' });
    expect(listHumanGates().map((gate) => gate.operation?.id)).toEqual(['b']);
    setChatYolo('c9', false);
    resolveHumanGate(listHumanGates()[0].gateId, { approved: false });
    await expect(kept).resolves.toMatchObject({ approved: false });
  });
});

describe('questions', () => {
  it.each<[string, unknown, string]>([
    ['no questions', [], NO_QUESTIONS],
    ['a question with one option', [{ id: 'q', prompt: 'Which?', options: [options[0]] }], QUESTION_SHAPE],
    ['a question without a prompt', [{ id: 'q', prompt: ' ', options }], QUESTION_SHAPE],
    ['an option without a label', [{ id: 'q', prompt: 'Which?', options: [{ id: 'a', label: '' }, options[1]] }], 'ask_question q requires exact option ids and labels.'],
    ['duplicate option ids', [{ id: 'q', prompt: 'Which?', options: [options[0], { id: 'a', label: 'Again' }] }], 'ask_question q contains duplicate option ids.'],
    ['duplicate question ids', [{ id: 'q', prompt: 'A?', options }, { id: 'q', prompt: 'B?', options }], DUPLICATE_QUESTIONS],
  ])('%s is refused', async (_name, questions, message) => {
    await expect(askQuestions(questions, 'c1', 't1')).rejects.toThrow(message);
    expect(listHumanGates()).toHaveLength(0);
  });

  it('keeps trimmed questions and resolves with the answers', async () => {
    const asked = askQuestions([{ id: ' q ', prompt: ' Which? ', options, allow_multiple: true }], 'c1', 't1');
    const [gate] = listHumanGates();
    expect(gate.questions).toEqual([{ id: 'q', prompt: 'Which?', options, allow_multiple: true }]);
    resolveHumanGate(gate.gateId, { q: { type: 'option', optionIds: ['a', 'b'] } });
    await expect(asked).resolves.toEqual({ q: { type: 'option', optionIds: ['a', 'b'] } });
  });

  it('dismissing answers with empty answers, not with an error', async () => {
    const asked = askQuestions([{ id: 'q', prompt: 'Which?', options }], 'c1', 't1');
    resolveHumanGate(listHumanGates()[0].gateId);
    await expect(asked).resolves.toEqual({});
  });

  it('aborting rejects the question with an abort error', async () => {
    const controller = new AbortController();
    const asked = askQuestions([{ id: 'q', prompt: 'Which?', options }], 'c1', 't1', controller.signal);
    controller.abort();
    await expect(asked).rejects.toMatchObject({ name: 'AbortError' });
    expect(listHumanGates()).toHaveLength(0);
  });
});
