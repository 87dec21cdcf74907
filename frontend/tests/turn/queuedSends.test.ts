import { afterEach, describe, expect, it } from 'vitest';

import { markChatGenerating, resetGeneratingChatsForTests } from '../../src/lanes/generatingChats';
import { queuedSendsFor, queueSend, removeQueuedSend, resetQueuedSendsForTests, sendQueuedNow } from '../../src/turn/queuedSends';

afterEach(() => {
  resetQueuedSendsForTests();
  resetGeneratingChatsForTests();
});

/** A chat whose sends start a turn, as the composer's do, and a log of what went out. */
function chat(id: string) {
  const sent: string[] = [];
  const send = (text: string) =>
    queueSend(id, text, [], {}, () => {
      sent.push(text);
      markChatGenerating(id, true);
    });
  const endTurn = () => markChatGenerating(id, false);
  const previews = () => queuedSendsFor(id).map((entry) => entry.preview);
  return { sent, send, endTurn, previews };
}

describe('messages queued during a turn', () => {
  it('keeps every message and sends them one turn after another, in the order they were sent', () => {
    const a = chat('a');
    a.send('first');
    expect(a.sent).toEqual(['first']);
    a.send('second');
    a.send('third');
    a.send('fourth');
    expect(a.previews()).toEqual(['second', 'third', 'fourth']);
    a.endTurn();
    expect(a.sent).toEqual(['first', 'second']);
    expect(a.previews()).toEqual(['third', 'fourth']);
    a.endTurn();
    a.endTurn();
    expect(a.sent).toEqual(['first', 'second', 'third', 'fourth']);
    expect(a.previews()).toEqual([]);
  });

  it('removes or sends one queued message without touching the others or another chat', () => {
    const a = chat('a');
    const b = chat('b');
    a.send('a1');
    b.send('b1');
    a.send('a2');
    a.send('a3');
    a.send('a4');
    b.send('b2');
    const [, third, fourth] = queuedSendsFor('a');
    removeQueuedSend(third);
    expect(a.previews()).toEqual(['a2', 'a4']);
    sendQueuedNow(fourth);
    expect(a.sent).toEqual(['a1', 'a4']);
    expect(a.previews()).toEqual(['a2']);
    a.endTurn();
    expect(a.sent).toEqual(['a1', 'a4', 'a2']);
    expect(b.previews()).toEqual(['b2']);
    expect(b.sent).toEqual(['b1']);
  });
});
