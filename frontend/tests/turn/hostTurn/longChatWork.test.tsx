// What a turn's streamed records cost the page in a long chat: each record touches the running turn's
// items, never a list as long as the chat (its items, its blocks), through the page's real record
// handling and the transcript drawn in a document; the feed's listeners stay as many however many turns
// the chat has.
import { act } from 'react';
import { describe, expect, it } from 'vitest';

import { sealedThreadFeedItems, threadFeedItems, threadFeedListenerCount } from '../../../src/feed/feedStore';
import { applyFeedRecord } from '../../../src/turn/hostTurn/feedRecords';
import { handleNotify } from '../../../src/turn/hostTurn/notices';
import { setChatYolo } from '../../../src/turn/turnSettings';
import { ThreadFeedView } from '../../../src/views/chat/transcript/ThreadFeedView';
import { keepHostTurnStage } from '../../support/hostTurnStage';
import { testRoot } from '../../support/testRoot';
import { coreSeal } from '../../support/hostTurnSeals';

const chat = 'long-chat';
keepHostTurnStage(chat);
const page = testRoot();

const headOf = (turn: number) => ({ threadId: chat, turnId: `t${turn}`, sessionId: `s${turn}`, assistantLiveId: `assistant_t${turn}` });

/** A terminal call's event as the core streams it: running with the output so far, then done. */
const terminalEvent = (turn: number, lines: number, done: boolean) => ({
  id: `call_run_${turn}`,
  name: 'terminal_run',
  status: done ? 'done' : 'running',
  args: { command: `seq 1 ${lines}`, purpose: 'check' },
  result: done ? `exit 0` : '',
  observation: { kind: 'terminal.run', stdout: Array.from({ length: lines }, (_, i) => `line ${i + 1}`).join('\n'), exitCode: done ? 0 : null },
});

const readEvent = (turn: number) => ({
  id: `call_read_${turn}`,
  name: 'workspace_read_files',
  status: 'done',
  result: 'Read src/stages.ts.',
  args: { paths: ['src/stages.ts'] },
  observation: { kind: 'workspace.read_files', summary: 'Read 1 file.', inspections: [{ kind: 'file', status: 'file', path: 'src/stages.ts', line_count: 3, text: 'x' }] },
});

/** The records of one turn's rounds after its opening: a read, a terminal run streaming its output, a reply in pieces. */
function streamedRecords(turn: number): unknown[] {
  const head = headOf(turn);
  const records: unknown[] = [{ ...head, wakeIndex: 1, delta: { kind: 'attempt_start' } }, { ...head, wakeIndex: 1, delta: { kind: 'tool_results', events: [readEvent(turn)] } }];
  for (let lines = 1; lines <= 8; lines += 1) records.push({ ...head, wakeIndex: 1, delta: { kind: 'tool_results', events: [terminalEvent(turn, lines, false)] } });
  records.push({ ...head, wakeIndex: 1, delta: { kind: 'tool_results', events: [terminalEvent(turn, 8, true)] } });
  records.push({ ...head, wakeIndex: 2, delta: { kind: 'attempt_start' } });
  const reply = `Turn ${turn} done. **Each stage** now adds its index.`;
  for (let at = 8; at < reply.length; at += 8) records.push({ ...head, wakeIndex: 2, delta: { kind: 'assistant', content: reply.slice(at - 8, at), fragment: true } });
  records.push({ ...head, wakeIndex: 2, delta: { kind: 'assistant', content: reply, fragment: false, reveal: true, ingestClosed: true, revealComplete: true } });
  return records;
}

const ARRAY_METHODS = ['slice', 'filter', 'map', 'every', 'some', 'find', 'findIndex', 'findLast', 'findLastIndex', 'indexOf', 'lastIndexOf', 'includes', 'forEach', 'reduce', 'concat', 'flatMap', 'join'] as const;

/**
 * The longest list any array method went over while `run` ran (a slice counts what it copies), iterations
 * and `Array.from` included: what a record walked, whatever the time it took.
 */
async function longestWalk(run: () => Promise<void>): Promise<number> {
  let longest = 0;
  const note = (span: number) => {
    if (span > longest) {
      longest = span;
      if (process.env.WALK_STACKS) console.log(span, new Error().stack);
    }
  };
  const proto = Array.prototype as unknown as Record<string | symbol, (...args: unknown[]) => unknown>;
  const saved = new Map<string | symbol, (...args: unknown[]) => unknown>();
  for (const name of [...ARRAY_METHODS, Symbol.iterator, 'values', 'entries']) {
    const original = proto[name];
    saved.set(name, original);
    proto[name] = function (this: unknown[], ...args: unknown[]) {
      if (name === 'slice') {
        const length = this.length;
        const clamp = (value: unknown, fallback: number) => {
          const number = typeof value === 'number' ? Math.trunc(value) : fallback;
          return number < 0 ? Math.max(0, length + number) : Math.min(length, number);
        };
        note(Math.max(0, clamp(args[1], length) - clamp(args[0], 0)));
      } else note(this.length);
      return original.apply(this, args);
    };
  }
  const from = Array.from;
  Array.from = ((source: unknown, ...rest: unknown[]) => {
    const size = source && typeof source === 'object' ? ((source as { length?: number; size?: number }).length ?? (source as { size?: number }).size ?? 0) : 0;
    note(size);
    return (from as (...args: unknown[]) => unknown[])(source, ...rest);
  }) as typeof Array.from;
  try {
    await run();
  } finally {
    for (const [name, original] of saved) proto[name] = original;
    Array.from = from;
  }
  return longest;
}

async function openTurn(turn: number) {
  await act(async () => {
    await handleNotify({ action: 'host_turn_context', body: { ...headOf(turn), text: `Work through turn ${turn}` } });
  });
}

async function sealTurn(turn: number) {
  await act(async () => {
    await handleNotify({ action: 'seal_host_turn', body: coreSeal({ ...headOf(turn), status: 'turn_complete', assistantText: `Turn ${turn} done.` }) });
  });
}

async function playRecords(records: readonly unknown[]) {
  for (const record of records) {
    await act(async () => {
      applyFeedRecord(record);
      await Promise.resolve();
    });
  }
}

describe('a long chat in the window', () => {
  it('walks no list as long as the chat while a turn streams, after few turns and after many', { timeout: 180000 }, async () => {
    setChatYolo(chat, true);
    await act(async () => page.root.render(<ThreadFeedView chatId={chat} root="/work/folder" />));
    const walks = new Map<number, number>();
    const listeners = new Map<number, number>();
    let turn = 0;
    for (const size of [3, 100]) {
      while (turn < size - 1) {
        turn += 1;
        await openTurn(turn);
        await playRecords(streamedRecords(turn));
        await sealTurn(turn);
      }
      turn += 1;
      await openTurn(turn);
      const records = streamedRecords(turn);
      walks.set(size, await longestWalk(() => playRecords(records)));
      await sealTurn(turn);
      listeners.set(size, threadFeedListenerCount(chat));
    }
    // Every turn's message, read, terminal run and reply stays reachable: the page holds the newest turns and
    // the row above them counts every earlier block (two a turn, the message and the reply with its cards); the
    // transcript draws the newest.
    expect(sealedThreadFeedItems(chat).length).toBeGreaterThanOrEqual(13 * 2);
    expect(threadFeedItems(chat).filter((item) => item.type === 'user').map((item) => item.turnId)).toContain('t100');
    expect(page.container.querySelector('.feed-load-earlier button')?.textContent).toBe('Load 13 earlier (187 hidden)');
    expect(page.container.textContent).toContain('Turn 100 done.');
    expect(page.container.textContent).not.toContain('Turn 60 done.');
    // What a streamed record walks is the same in both chats (React's own tables are the longest), below the long one's turns.
    expect(walks.get(100)).toBe(walks.get(3));
    expect(walks.get(100)).toBeLessThan(100);
    expect(listeners.get(100)).toBe(listeners.get(3));
  });
});
