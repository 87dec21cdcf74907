import { afterEach, describe, expect, it } from 'vitest';

import { markChatGenerating, resetGeneratingChatsForTests } from '../../src/lanes/generatingChats';
import {
  QUEUED_SEND_TAKEN,
  queuedSendsFor,
  retryRefusedQueuedSends,
  queueSend,
  removeQueuedSend,
  resetQueuedSendsForTests,
  restoreQueuedSends,
  sendDueQueuedSends,
  sendQueuedNow,
  setQueueGate,
  setQueueKeeper,
  type KeptQueuedSend,
} from '../../src/turn/queuedSends';
import { installScriptedShell, settle, type ScriptedShell } from '../support/scriptedShell';
import type { QueueChatMessageEvent } from '../../src/core/pageRecords.generated';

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

describe('a queue kept with its chat', () => {
  it('hands every change of a chat queue to the keeper, down to the empty queue once all went out', () => {
    const kept: [string, string[]][] = [];
    setQueueKeeper((threadId, queue) => kept.push([threadId, queue.map((entry) => entry.content)]));
    const a = chat('a');
    a.send('first');
    a.send('second');
    a.send('third');
    removeQueuedSend(queuedSendsFor('a')[1]);
    a.endTurn();
    a.endTurn();
    expect(kept).toEqual([
      ['a', ['second']],
      ['a', ['second', 'third']],
      ['a', ['second']],
      ['a', []],
    ]);
  });

  it('takes a kept queue back once, before what the page queued since, and sends it in order when the turn ends', () => {
    const sent: string[] = [];
    const sendOf = (threadId: string, entry: KeptQueuedSend) => () => {
      sent.push(entry.content);
      markChatGenerating(threadId, true);
    };
    const a = chat('a');
    a.send('running');
    a.send('queued on this page');
    const kept = [
      { key: 'k1', content: 'kept one', images: [], options: {}, queuedAt: 1 },
      { key: 'k2', content: 'kept two', images: [], options: {}, queuedAt: 2 },
      { key: 'bad' },
      'not an entry',
    ];
    expect(restoreQueuedSends('a', kept, sendOf)).toBe(2);
    expect(restoreQueuedSends('a', kept, sendOf)).toBe(0);
    expect(a.previews()).toEqual(['kept one', 'kept two', 'queued on this page']);
    a.endTurn();
    a.endTurn();
    a.endTurn();
    expect(sent).toEqual(['kept one', 'kept two']);
    expect(a.sent).toEqual(['running', 'queued on this page']);
  });

  it('a chat idle after a restart sends its kept queue once its gate opens, one turn at a time', () => {
    let ready = false;
    setQueueGate(() => ready);
    const sent: string[] = [];
    const sendOf = (_threadId: string, entry: KeptQueuedSend) => () => {
      sent.push(entry.content);
    };
    restoreQueuedSends('a', [{ key: 'k1', content: 'one' }, { key: 'k2', content: 'two' }], sendOf);
    sendDueQueuedSends();
    expect(sent).toEqual([]);
    ready = true;
    sendDueQueuedSends();
    expect(sent).toEqual(['one']);
    // Another chat's turn changes the generating set before this chat's start is seen: no second send.
    markChatGenerating('b', true);
    sendDueQueuedSends();
    expect(sent).toEqual(['one']);
    markChatGenerating('a', true);
    markChatGenerating('a', false);
    expect(sent).toEqual(['one', 'two']);
    expect(queuedSendsFor('a')).toEqual([]);
  });
});


/** A "vantor://queue-chat-message" payload as the core writes it, with the entry it kept in the chat's queue. */
function phoneMessage(threadId: string, key: string, text: string, workspaceRoot?: string): QueueChatMessageEvent {
  const options = { from: 'elsewhere', ...(workspaceRoot ? { workspaceRoot } : {}) };
  return { threadId, text, entry: { key, content: text, images: [], options, queuedAt: 5 }, ...(workspaceRoot ? { workspaceRoot } : {}) };
}

describe('a message queued from elsewhere (the phone)', () => {
  it('waits behind the chat\'s running turn, after what the window queued, without opening the send-now window', async () => {
    const { queueMessageFromElsewhere } = await import('../../src/turn/queuedSendsKept');
    const { withinSendNowWindow } = await import('../../src/turn/queuedSends');
    const a = chat('a');
    a.send('first');
    a.send('typed here');
    queueMessageFromElsewhere(phoneMessage('a', 'remote-1', '  from the phone  ', '/work/shop'));
    queueMessageFromElsewhere(phoneMessage('a', 'remote-2', '   '));
    queueMessageFromElsewhere(phoneMessage('', 'remote-3', 'no chat'));
    queueMessageFromElsewhere(null);
    // Shapes the core does not write queue nothing (no kept entry, the chat under another key), and are
    // told outside a production build.
    expect(() => queueMessageFromElsewhere({ threadId: 'a', text: 'no entry', workspaceRoot: '/work/shop' })).toThrow(
      "The core's QueueChatMessageEvent lacks a key its record requires: the payload lacks entry",
    );
    const { threadId: _thread, ...unnamed } = phoneMessage('a', 'remote-4', 'snake case');
    expect(() => queueMessageFromElsewhere({ ...unnamed, thread_id: 'a' })).toThrow("The core's QueueChatMessageEvent lacks a key its record requires");
    expect(a.previews()).toEqual(['typed here', 'from the phone']);
    const [typed, phoned] = queuedSendsFor('a');
    expect(withinSendNowWindow(typed)).toBe(true);
    expect(withinSendNowWindow(phoned)).toBe(false);
    expect(phoned.options.workspaceRoot).toBe('/work/shop');
    expect(a.sent).toEqual(['first']);
  });

  it('takes the entry the core kept at the end of the queue, once, whether heard live or read back after a reload', async () => {
    const { queueMessageFromElsewhere } = await import('../../src/turn/queuedSendsKept');
    const a = chat('a');
    a.send('first');
    a.send('typed here');
    queueMessageFromElsewhere(phoneMessage('a', 'remote-1', 'phone one'));
    queueMessageFromElsewhere(phoneMessage('a', 'remote-2', 'phone two'));
    // The same entries heard again and read back from the chat's kept queue add nothing.
    queueMessageFromElsewhere(phoneMessage('a', 'remote-1', 'phone one'));
    restoreQueuedSends('a', [phoneMessage('a', 'remote-1', 'phone one').entry, phoneMessage('a', 'remote-2', 'phone two').entry], () => () => {});
    expect(a.previews()).toEqual(['typed here', 'phone one', 'phone two']);
    expect(queuedSendsFor('a').map((queued) => queued.key).slice(1)).toEqual(['remote-1', 'remote-2']);
    expect(a.sent).toEqual(['first']);
  });

  it('sends a kept entry heard after the chat\'s turn ended at once', async () => {
    const { queueMessageFromElsewhere } = await import('../../src/turn/queuedSendsKept');
    const kept: KeptQueuedSend[][] = [];
    setQueueKeeper((_threadId, queue) => kept.push(queue));
    queueMessageFromElsewhere(phoneMessage('idle', 'remote-3', 'late'));
    expect(queuedSendsFor('idle')).toEqual([]);
    expect(kept.at(-1)).toEqual([]);
  });
});

describe('a message sent off the desktop queue', () => {
  it('stays kept until the start of its turn takes it, so a page gone between the two leaves it to the next page', async () => {
    const { queueWriter } = await import('../../src/turn/queuedSendsKept');
    // The core's side of the queue writes: an entry the write does not speak for (neither in its queue nor in
    // its base) stays kept; the start of a turn naming a key takes that entry off.
    let kept: KeptQueuedSend[] = [];
    const shell = installScriptedShell({
      vantor_desktop_brain_update_thread_meta: (args) => {
        const { thread } = args.args as { thread: { metadata: { queuedSends: KeptQueuedSend[] } } };
        const queue = thread.metadata.queuedSends;
        const named = new Set([...(args.queuedSendsBase as string[]), ...queue.map((entry) => entry.key)]);
        kept = [...kept.filter((entry) => !named.has(entry.key)), ...queue];
        return thread;
      },
    });
    const keptKeys = () => kept.map((entry) => entry.key).sort();
    try {
      const starts: { text: string; key?: string }[] = [];
      const send = (text: string) =>
        queueSend('a', text, [], {}, (key) => {
          starts.push({ text, key });
          markChatGenerating('a', true);
        });
      setQueueKeeper(queueWriter());
      send('running');
      send('one');
      send('two');
      await settle();
      const [one, two] = queuedSendsFor('a');
      markChatGenerating('a', false);
      await settle();
      // The start names the message's key; the write that went with it speaks for the rest alone.
      expect(starts).toEqual([{ text: 'running', key: undefined }, { text: 'one', key: one.key }]);
      expect(queueWrites(shell).at(-1)).toEqual({ queue: ['two'], base: [two.key] });
      // Had the write named it, as the page's writes did before, the core would have dropped it here.
      expect(keptKeys()).toEqual([one.key, two.key].sort());

      // The page goes before the start reached the core: the next page takes the kept queue back, both messages.
      const left = kept.map((entry) => ({ ...entry }));
      resetQueuedSendsForTests();
      resetGeneratingChatsForTests();
      setQueueKeeper(queueWriter());
      const again: { text: string; key?: string }[] = [];
      restoreQueuedSends('a', left, (_threadId, entry) => (key) => {
        again.push({ text: entry.content, key });
        markChatGenerating('a', true);
      });
      sendDueQueuedSends();
      await settle();
      expect(again).toEqual([{ text: 'one', key: one.key }]);
      expect(queuedSendsFor('a').map((entry) => entry.key)).toEqual([two.key]);
      // Its start takes it off; the next one follows once that turn ends, with its own key.
      kept = kept.filter((entry) => entry.key !== one.key);
      markChatGenerating('a', false);
      await settle();
      expect(again).toEqual([
        { text: 'one', key: one.key },
        { text: 'two', key: two.key },
      ]);
      expect(keptKeys()).toEqual([two.key]);
    } finally {
      shell.uninstall();
    }
  });

  it('names the key in the start request it sends, and nothing else changes', async () => {
    const { startRequest } = await import('../../src/turn/hostTurn/hostTurnCommands');
    expect(startRequest({ threadId: ' a ', text: 'hi', queuedSendKey: ' q-1 ' })).toEqual({ threadId: 'a', text: 'hi', mode: 'human', queuedSendKey: 'q-1' });
    expect(startRequest({ threadId: 'a', text: 'hi', queuedSendKey: '  ' })).toEqual({ threadId: 'a', text: 'hi', mode: 'human' });
  });
});

describe('a queued message whose start is refused', () => {
  /** A chat whose queued starts the core answers from `answers` (a refusal's text, or nothing: started). */
  function refusingChat(id: string, answers: (string | undefined)[]) {
    const starts: string[] = [];
    const send = (text: string) =>
      queueSend(id, text, [], {}, async () => {
        starts.push(text);
        const refusal = answers.shift();
        if (refusal) throw new Error(refusal);
        markChatGenerating(id, true);
      });
    const rows = () => queuedSendsFor(id).map((entry) => [entry.content, entry.refusal ?? '']);
    return { starts, send, rows, endTurn: () => markChatGenerating(id, false) };
  }

  it.each([
    ['the chat busy elsewhere', 'threadId is required.'],
    ['a folder gone', 'Path does not exist: /gone'],
    ['no model', 'No model is set for this chat.'],
    ['the designer not there', 'The designer is not available yet.'],
  ])('is queued again at the head with the reason (%s), holds the rest, and goes once the next turn ran', async (_road, reason) => {
    const a = refusingChat('a', [undefined, reason, undefined, undefined]);
    a.send('running');
    a.send('second');
    a.send('third');
    a.endTurn();
    await settle();
    // Refused: back at the head, the reason shown, the third waiting behind it; nothing goes by itself.
    expect(a.starts).toEqual(['running', 'second']);
    expect(a.rows()).toEqual([
      ['second', reason],
      ['third', ''],
    ]);
    sendDueQueuedSends();
    await settle();
    expect(a.starts).toEqual(['running', 'second']);
    // The user sends a message of their own: its turn runs, and once it ends the refused one goes, then the third.
    a.send('by hand');
    markChatGenerating('a', true);
    a.endTurn();
    await settle();
    expect(a.starts).toEqual(['running', 'second', 'by hand', 'second']);
    expect(a.rows()).toEqual([['third', '']]);
    a.endTurn();
    await settle();
    expect(a.starts).toEqual(['running', 'second', 'by hand', 'second', 'third']);
    expect(a.rows()).toEqual([]);
  });

  it('goes when the settings change, or at once on "Send now"; refused again it stays, with the new reason', async () => {
    const a = refusingChat('a', [undefined, 'No model is set for this chat.', 'Still no model.', undefined]);
    a.send('running');
    a.send('second');
    a.endTurn();
    await settle();
    expect(a.rows()).toEqual([['second', 'No model is set for this chat.']]);
    retryRefusedQueuedSends();
    await settle();
    expect(a.starts).toEqual(['running', 'second', 'second']);
    expect(a.rows()).toEqual([['second', 'Still no model.']]);
    sendQueuedNow(queuedSendsFor('a')[0]);
    await settle();
    expect(a.starts).toEqual(['running', 'second', 'second', 'second']);
    expect(a.rows()).toEqual([]);
  });

  it('is not brought back when the core says another start took it: the chat holds it', async () => {
    const a = refusingChat('a', [undefined, QUEUED_SEND_TAKEN, undefined]);
    a.send('running');
    a.send('second');
    a.send('third');
    a.endTurn();
    await settle();
    expect(a.rows()).toEqual([['third', '']]);
    await new Promise((resolve) => setTimeout(resolve, 0));
    sendDueQueuedSends();
    await settle();
    expect(a.starts).toEqual(['running', 'second', 'third']);
  });

  it('is kept again with the chat, under its key, so a reload finds it queued', async () => {
    const { queueWriter } = await import('../../src/turn/queuedSendsKept');
    const shell = installScriptedShell({ vantor_desktop_brain_update_thread_meta: (args) => (args.args as { thread: unknown }).thread });
    try {
      setQueueKeeper(queueWriter());
      const a = refusingChat('a', [undefined, 'text is required.']);
      a.send('running');
      a.send('second');
      await settle();
      const [second] = queuedSendsFor('a');
      a.endTurn();
      await settle();
      await settle();
      expect(queueWrites(shell).at(-1)).toEqual({ queue: ['second'], base: [second.key] });
      expect(queuedSendsFor('a').map((entry) => entry.key)).toEqual([second.key]);
    } finally {
      shell.uninstall();
    }
  });
});

/** The queue writes the page sent the core, in order: each queue's texts and the keys of its base. */
function queueWrites(shell: ScriptedShell) {
  return shell.calls
    .filter((call) => call.cmd === 'vantor_desktop_brain_update_thread_meta')
    .map((call) => {
      const { thread } = call.args.args as { thread: { metadata: { queuedSends: KeptQueuedSend[] } } };
      return { queue: thread.metadata.queuedSends.map((entry) => entry.content), base: [...(call.args.queuedSendsBase as string[])].sort() };
    });
}

describe('the desktop keeping a chat queue in the core', () => {
  it('writes each queue with the keys of every entry it had seen, so the core keeps one the phone queued meanwhile', async () => {
    const { queueMessageFromElsewhere, queueWriter } = await import('../../src/turn/queuedSendsKept');
    const shell = installScriptedShell({
      vantor_desktop_brain_update_thread_meta: (args) => (args.args as { thread: unknown }).thread,
      // The phone's message starts its turn as the core answers a start that went through.
      vantor_host_chat_turn_start: () => ({ ok: true, status: 'started', threadId: 'a', turnId: 'turn_1', assistantText: '', turnReceipt: { mutationReceipts: [] } }),
    });
    try {
      setQueueKeeper(queueWriter());
      const written = () => queueWrites(shell);
      const a = chat('a');
      a.send('running');
      a.send('one');
      a.send('two');
      await settle();
      const [one, two] = queuedSendsFor('a');
      // The user removes the first while the phone's message is kept by the core but not yet heard here.
      removeQueuedSend(one);
      await settle();
      queueMessageFromElsewhere(phoneMessage('a', 'remote-1', 'phoned'));
      await settle();
      a.endTurn();
      await settle();
      a.endTurn();
      await settle();
      expect(a.sent).toEqual(['running', 'two']);
      expect(written()).toEqual([
        { queue: ['one'], base: [one.key] },
        { queue: ['one', 'two'], base: [one.key, two.key].sort() },
        { queue: ['two'], base: [one.key, two.key].sort() },
        // The removed entry left the base once the write without it was kept.
        { queue: ['two', 'phoned'], base: ['remote-1', two.key].sort() },
        // A message sent leaves the base at once: its turn's start takes it off the kept queue.
        { queue: ['phoned'], base: ['remote-1'] },
        { queue: [], base: [] },
      ]);
    } finally {
      shell.uninstall();
    }
  });

  it('sends an entry added behind a write still in flight at once, so a reload meanwhile keeps it; a removal waits for both', async () => {
    const { queueWriter } = await import('../../src/turn/queuedSendsKept');
    // The core's answers are held until the test lets them go, as a loaded machine holds them.
    const held: (() => void)[] = [];
    const shell = installScriptedShell({
      vantor_desktop_brain_update_thread_meta: (args) =>
        new Promise((resolve) => held.push(() => resolve((args.args as { thread: unknown }).thread))),
    });
    const answerAll = async () => {
      while (held.length > 0) held.shift()!();
      await settle();
    };
    try {
      setQueueKeeper(queueWriter());
      const written = () => queueWrites(shell);
      const a = chat('a');
      a.send('running');
      a.send('one');
      await settle();
      a.send('two');
      a.send('three');
      await settle();
      const [one, two, three] = queuedSendsFor('a');
      // Each addition reached the core while the first write was unanswered: a page gone now loses none.
      expect(written()).toEqual([
        { queue: ['one'], base: [one.key] },
        { queue: ['one', 'two'], base: [one.key, two.key].sort() },
        { queue: ['one', 'two', 'three'], base: [one.key, two.key, three.key].sort() },
      ]);
      // A removal goes out only once every write before it is answered, so none of them, kept later, brings it back.
      removeQueuedSend(two);
      await settle();
      expect(written()).toHaveLength(3);
      held.shift()!();
      held.shift()!();
      await settle();
      expect(written()).toHaveLength(3);
      await answerAll();
      expect(written().at(-1)).toEqual({ queue: ['one', 'three'], base: [one.key, two.key, three.key].sort() });
      // That write is still unanswered.
      // Added behind a removal that waits, an entry waits with it: the next write carries both changes.
      removeQueuedSend(one);
      a.send('four');
      await settle();
      expect(written()).toHaveLength(4);
      await answerAll();
      await answerAll();
      expect(written().map((write) => write.queue).slice(4)).toEqual([['three', 'four']]);
      a.endTurn();
      await answerAll();
      await answerAll();
      expect(a.sent).toEqual(['running', 'three']);
    } finally {
      shell.uninstall();
    }
  });
});
