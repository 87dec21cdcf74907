// The window and the phone read a turn's payloads alike, as the core writes them: the same edit approval
// asks are shown (or not) with the same tool and files on both, the same rounds of reply text stream into
// both, and a payload under keys the core never writes changes neither.
import { describe, expect, it } from 'vitest';

import type { EditApprovalAsk, FeedEnvelope, RevealFrameDelta, TextDelta, TurnRequestMetadata } from '../../../src/core/pageRecords.generated';
import { threadFeedItems } from '../../../src/feed/feedStore';
import { emptyThread, shownMessages, withTurnEvent, type PhoneThread } from '../../../src/remotePhone/phoneThread';
import { listHumanGates } from '../../../src/turn/gates/humanGates';
import { applyFeedRecord } from '../../../src/turn/hostTurn/feedRecords';
import { handleNotify } from '../../../src/turn/hostTurn/notices';
import { handleHostTurnRequest } from '../../../src/turn/hostTurn/requests';
import { keepHostTurnStage } from '../../support/hostTurnStage';
import { settle } from '../../support/scriptedShell';

keepHostTurnStage('chat-1');

const chat = 'chat-1';

/** The head of a turn's records as the core writes it. */
const envelope = (turnId: string, wakeIndex: number): FeedEnvelope => ({
  jobId: '',
  threadId: chat,
  chatId: chat,
  sessionId: `session-${turnId}`,
  turnId,
  wakeIndex,
  assistantLiveId: `${turnId}:wake:${wakeIndex}:assistant`,
  mode: 'human',
  roduzazedDriven: false,
  windowLabel: 'main',
});

type Delta = TextDelta | RevealFrameDelta | { readonly kind: 'attempt_start' };

const record = (turnId: string, wakeIndex: number, delta: Delta) => ({ ...envelope(turnId, wakeIndex), delta });

/** Each record to the window, and to the phone as the desktop mirrors it. */
function both(thread: PhoneThread, records: readonly unknown[]): PhoneThread {
  let phone = thread;
  for (const each of records) {
    applyFeedRecord(each);
    phone = withTurnEvent(phone, { action: 'project_host_feed', body: each });
  }
  return phone;
}

const phoneText = (thread: PhoneThread) =>
  shownMessages(thread)
    .filter((message) => message.role === 'assistant')
    .map((message) => message.text);

describe('a turn streamed to the window and the phone', () => {
  it('shows each round of each turn alike, and a record under snake-case keys on neither', async () => {
    let phone = emptyThread(chat);
    for (const turnId of ['turn-1', 'turn-2']) {
      await handleNotify({ action: 'host_turn_context', body: { ...envelope(turnId, 1), text: `Ask ${turnId}` } });
      phone = withTurnEvent(phone, { action: 'host_turn_context', body: envelope(turnId, 1) });
      phone = both(phone, [
        record(turnId, 1, { kind: 'attempt_start' }),
        record(turnId, 1, { kind: 'reasoning', content: 'Looking', fragment: true }),
        record(turnId, 1, { kind: 'assistant', content: 'Reading ', fragment: true }),
        record(turnId, 1, { kind: 'assistant', content: 'it.', fragment: true }),
        record(turnId, 1, { kind: 'assistant', content: 'Reading it.', fragment: false, reveal: true, ingestClosed: true, revealComplete: true }),
        // A record whose head the core never writes in snake case.
        { thread_id: chat, turn_id: turnId, session_id: 's', delta: { kind: 'assistant', content: 'drifted', fragment: true } },
      ]);
      expect(threadFeedItems(chat).find((item) => item.id === `${turnId}:wake:1:assistant`)?.content).toBe('Reading it.');
      expect(phoneText(phone).at(-1)).toBe('Reading it.');
      phone = both(phone, [
        record(turnId, 2, { kind: 'attempt_start' }),
        record(turnId, 2, { kind: 'assistant', content: `Done ${turnId}`, fragment: false }),
        record(turnId, 2, { kind: 'assistant', content: `Done ${turnId}`, fragment: false, reveal: true, ingestClosed: true, revealComplete: true }),
      ]);
      expect(phoneText(phone).at(-1)).toBe(`Done ${turnId}`);
    }
    const replies = threadFeedItems(chat)
      .filter((item) => item.type === 'text' && item.role === 'assistant' && item.metadata?.liveKind !== 'reasoning')
      .map((item) => item.content);
    expect(replies).toEqual(['Reading it.', 'Done turn-1', 'Reading it.', 'Done turn-2']);
    expect(phoneText(phone).join(' ')).not.toContain('drifted');
  });
});

type AskBody = Partial<EditApprovalAsk> & TurnRequestMetadata;

const ask = (over: Partial<EditApprovalAsk>): AskBody => ({
  threadId: chat,
  chatId: chat,
  turnId: 'turn-1',
  sessionId: 'session-1',
  mode: 'human',
  operationId: 'call_edit',
  toolId: 'call_edit',
  toolName: 'files_make_edits',
  paths: ['src/a.ts'],
  targetCount: 1,
  ...over,
});

describe('an edit approval asked of the window and the phone', () => {
  // An ask without a key its record requires opens no approval on either, and is told outside a production
  // build (the phone's reading throws, naming the key; the window's answer to the core names it too).
  it('an ask without its paths', async () => {
    const body = ask({ paths: undefined });
    const told = "The core's EditApprovalAsk lacks a key its record requires: the payload lacks paths";
    handleHostTurnRequest({ requestId: 'r-no-paths', action: 'host_turn_file_edit_approval', body });
    await settle();
    expect(listHumanGates()).toHaveLength(0);
    const asked = { action: 'host_turn_request', body: { requestId: 'r-no-paths', action: 'host_turn_file_edit_approval', body, windowLabel: 'main' } };
    expect(() => withTurnEvent(emptyThread(chat), asked)).toThrow(told);
  });

  it.each<[string, AskBody, { toolName: string; paths: string[] } | null]>([
    ['an edit of two files', ask({ paths: ['src/a.ts', ' ', 'src/b.ts'], targetCount: 2 }), { toolName: 'files_make_edits', paths: ['src/a.ts', 'src/b.ts'] }],
    ['an edit whose ask names no tool', ask({ toolName: '' }), { toolName: 'file.edit', paths: ['src/a.ts'] }],
    ['a new file, which needs no approval', ask({ toolName: 'files_create_new' }), null],
    ['an ask that names no operation', ask({ operationId: '' }), null],
  ])('%s', async (name, body, shown) => {
    // Each case asks under a request id of its own: one still waiting for its answer is not asked again.
    const requestId = `r-${name}`;
    handleHostTurnRequest({ requestId, action: 'host_turn_file_edit_approval', body });
    await settle();
    const gates = listHumanGates();
    const phone = withTurnEvent(emptyThread(chat), {
      action: 'host_turn_request',
      body: { requestId, action: 'host_turn_file_edit_approval', body, windowLabel: 'main' },
    });
    if (shown === null) {
      expect(gates).toHaveLength(0);
      expect(phone.requests).toEqual([]);
      return;
    }
    expect(gates).toHaveLength(1);
    expect(gates[0].operation).toMatchObject({ id: 'call_edit', toolName: shown.toolName, paths: shown.paths });
    expect(phone.requests).toEqual([{ kind: 'approval', requestId, threadId: chat, turnId: 'turn-1', toolId: 'call_edit', toolName: shown.toolName, paths: shown.paths }]);
  });
});

describe('the records the page is typed by', () => {
  // Checked by the type check: a key no core record writes is no key of the type.
  it('name only the keys the core writes', () => {
    const head = envelope('t', 1);
    // @ts-expect-error the core writes no snake-case thread id
    void head.thread_id;
    // @ts-expect-error nor a turn id so
    void ({} as TurnRequestMetadata).turn_id;
    // @ts-expect-error an edit ask has no arguments of its own
    void ({} as EditApprovalAsk).args;
    expect(head.threadId).toBe(chat);
  });
});
