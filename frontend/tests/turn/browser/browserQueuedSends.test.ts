// @vitest-environment node
// A browser folder's queued messages kept in its working copy, as a page
// lives through them: queued behind a turn, the page gone (a reload) and a
// new one on the folder, a message another page already sent, a chat
// deleted, and the folder changed for another and back; a page reloaded
// while its changes wait for a write still unfinished, and one that goes
// away between taking a message off the queue and its turn saving it.
import { describe, expect, it, vi } from 'vitest';

import { localKeysStartingWith } from '../../../src/core/storage';
import { changeKeptQueue, loadKeptQueue, loadKeptQueues } from '../../../src/history/keptQueues';
import { createRecordStore } from '../../../src/history/recordStore';
import { dropSendingNote, noteSendingTurn, takeSendingNote } from '../../../src/history/sendingNotes';
import { markChatGenerating } from '../../../src/lanes/generatingChats';
import { setThreadState } from '../../../src/threads/threadStore';
import type { ChatSend } from '../../../src/turn/chatRuntime';
import { keepBrowserQueuedSends } from '../../../src/turn/browser/browserQueuedSends';
import { dropQueuedSend, queuedSendsFor, queueSend, removeQueuedSend, sendQueuedNow } from '../../../src/turn/queuedSends';
import { memoryFolder, type MemoryDirectory } from '../../support/memoryDirectory';
import { enterPage, mortalView } from '../../support/pageLocks';
import { queuePagesEachTest } from '../../support/queuePages';

const CHAT = 'chat-1';
const WAIT = { timeout: 5000 };
const pages = queuePagesEachTest();

/** A turn as the chat runtime runs it, as far as the queue sees: the message it sends is in the history at once. */
const savedAtOnce = (message: ChatSend) => dropSendingNote(takeSendingNote(message.chatId, message.text));

/** One page on the folder: its keeper, what it sent, and the folder it shows (changeable). */

function page(first: unknown, turn: (message: ChatSend) => unknown = savedAtOnce) {
  let copy: unknown = first;
  const listeners = new Set<() => void>();
  const sent: string[] = [];
  const send = (message: ChatSend) => {
    sent.push(message.text);
    markChatGenerating(message.chatId, true);
    return turn(message);
  };
  pages.keep(keepBrowserQueuedSends({ copy: () => copy, onCopyChange: (listener) => (listeners.add(listener), () => listeners.delete(listener)), send }));
  return {
    sent,
    /** The composer's send: queued while the chat's turn runs. */
    say: (text: string) => queueSend(CHAT, text, [], {}, () => send({ chatId: CHAT, text, images: [] })),
    open(next: MemoryDirectory | null) {
      copy = next;
      for (const listener of listeners) listener();
    },
  };
}

const listChat = () => setThreadState((s) => ({ ...s, threads: [{ id: CHAT, title: 'Queue', turns: [{ id: 't1' }] }] }), { immediate: true });
const shown = () => queuedSendsFor(CHAT).map((entry) => entry.content);
const kept = async (copy: MemoryDirectory) => (await loadKeptQueue(copy, CHAT)).map((entry) => entry.content);
/** A new page after a reload: the old page's memory gone, its folder's files left. */
const reload = pages.reload;

describe('queued messages kept in the browser folder', () => {
  it('keeps the queue through a reload and sends it after, in order, one turn after another, each once', async () => {
    const copy = await memoryFolder('proj');
    listChat();
    const before = page(copy);
    before.say('run');
    expect(before.sent).toEqual(['run']);
    before.say('second');
    before.say('third');
    await vi.waitFor(async () => expect(await kept(copy)).toEqual(['second', 'third']), WAIT);

    reload();
    const after = page(copy);
    await vi.waitFor(() => expect(after.sent).toEqual(['second']), WAIT);
    expect(shown()).toEqual(['third']);
    await vi.waitFor(async () => expect(await kept(copy)).toEqual(['third']), WAIT);
    markChatGenerating(CHAT, false);
    await vi.waitFor(() => expect(after.sent).toEqual(['second', 'third']), WAIT);
    await vi.waitFor(async () => expect(await loadKeptQueues(copy)).toEqual(new Map()), WAIT);
    markChatGenerating(CHAT, false);
    reload();
    const again = page(copy);
    await new Promise((done) => setTimeout(done, 100));
    expect(again.sent).toEqual([]);
  });

  it('sends nothing another page took off the kept queue first, and shows the queue as that page left it', async () => {
    const copy = await memoryFolder('proj');
    listChat();
    const one = page(copy);
    one.say('run');
    one.say('taken elsewhere');
    one.say('mine');
    await vi.waitFor(async () => expect(await kept(copy)).toEqual(['taken elsewhere', 'mine']), WAIT);
    // Another page sent the first one meanwhile.
    await changeKeptQueue(copy, CHAT, (queue) => queue.filter((entry) => entry.content !== 'taken elsewhere'));
    markChatGenerating(CHAT, false);
    await vi.waitFor(() => expect(one.sent).toEqual(['run', 'mine']), WAIT);
    expect(shown()).toEqual([]);
  });

  it('lets the chat\'s send claim go as soon as the claimed message\'s turn here ends, however short it was', async () => {
    const copy = await memoryFolder('proj');
    listChat();
    const sent: string[] = [];
    // A send refused at once (the chat's turn runs elsewhere, say): the chat is generating for a moment only.
    const send = (message: ChatSend) => {
      sent.push(message.text);
      markChatGenerating(message.chatId, true);
      setTimeout(() => markChatGenerating(message.chatId, false), 5);
    };
    pages.keep(keepBrowserQueuedSends({ copy: () => copy, onCopyChange: () => () => {}, send }));
    markChatGenerating(CHAT, true);
    queueSend(CHAT, 'refused at once', [], {}, () => send({ chatId: CHAT, text: 'refused at once', images: [] }));
    await vi.waitFor(async () => expect(await kept(copy)).toEqual(['refused at once']), WAIT);
    markChatGenerating(CHAT, false);
    await vi.waitFor(() => expect(sent).toEqual(['refused at once']), WAIT);
    const claims = async () => (await pages.locks.query()).held.map((lock) => lock.name).filter((name) => name.startsWith('quorvex-queue-claim:'));
    await vi.waitFor(async () => expect(await claims()).toEqual([]), WAIT);
    expect(await kept(copy)).toEqual([]);
  });

  it('keeps no queue of a deleted chat, and leaves a folder\'s queue there while another folder is open', async () => {
    const copy = await memoryFolder('proj');
    const other = await memoryFolder('other');
    listChat();
    const one = page(copy);
    one.say('run');
    one.say('waits in proj');
    await vi.waitFor(async () => expect(await kept(copy)).toEqual(['waits in proj']), WAIT);
    // Another folder opened: the queue is not shown, and the turn ending there sends nothing of it.
    one.open(other);
    expect(shown()).toEqual([]);
    markChatGenerating(CHAT, false);
    await new Promise((done) => setTimeout(done, 50));
    expect(one.sent).toEqual(['run']);
    expect(await kept(copy)).toEqual(['waits in proj']);
    expect(await loadKeptQueues(other)).toEqual(new Map());
    // Back in its folder it goes out.
    one.open(copy);
    await vi.waitFor(() => expect(one.sent).toEqual(['run', 'waits in proj']), WAIT);

    one.say('dropped with the chat');
    await vi.waitFor(async () => expect(await kept(copy)).toEqual(['dropped with the chat']), WAIT);
    const marks = await (await (await copy.getDirectoryHandle('.WorkspaceBrain')).getDirectoryHandle('chats')).getDirectoryHandle('deleted', { create: true });
    await marks.getFileHandle(CHAT.replace(/[^A-Za-z0-9-]/g, (c) => `_${c.charCodeAt(0).toString(16)}`), { create: true });
    dropQueuedSend(CHAT);
    await vi.waitFor(async () => expect(await loadKeptQueues(copy)).toEqual(new Map()), WAIT);
    expect(await changeKeptQueue(copy, CHAT, () => [{ key: 'k', content: 'back?' }])).toEqual([]);
    expect(await kept(copy)).toEqual([]);
  });

  /** The chat's folder as a page that saved the chat left it. */
  const chatFolder = () => memoryFolder('proj', { '.WorkspaceBrain/chats/threads/chat-1/': '' });
  const remove = (text: string) => removeQueuedSend(queuedSendsFor(CHAT).find((entry) => entry.content === text)!);
  type Page = ReturnType<typeof page>;

  it.each<{ name: string; steps: (one: Page, held: ReturnType<typeof mortalView>, copy: MemoryDirectory) => void | Promise<void>; sent: string[]; left: string[] }>([
    {
      name: 'two messages queued while the first write waits',
      steps: (one, held) => {
        held.hold();
        one.say('second');
        one.say('third');
      },
      sent: ['second'],
      left: ['third'],
    },
    {
      name: 'one message written, the next queued behind a write held',
      steps: async (one, held, copy) => {
        one.say('second');
        await vi.waitFor(async () => expect(await kept(copy)).toEqual(['second']), WAIT);
        held.hold();
        one.say('third');
      },
      sent: ['second'],
      left: ['third'],
    },
    {
      name: 'a message queued and removed again, another kept, all behind a held write',
      steps: (one, held) => {
        held.hold();
        one.say('removed again');
        one.say('kept');
        remove('removed again');
      },
      sent: ['kept'],
      left: [],
    },
    {
      name: 'a written message removed behind a held write',
      steps: async (one, held, copy) => {
        one.say('written then removed');
        one.say('stays');
        await vi.waitFor(async () => expect(await kept(copy)).toEqual(['written then removed', 'stays']), WAIT);
        held.hold();
        remove('written then removed');
      },
      sent: ['stays'],
      left: [],
    },
  ])('loses nothing a page showed queued when it is reloaded with its writes unfinished: $name', async ({ steps, sent, left }) => {
    const copy = await chatFolder();
    listChat();
    const held = mortalView(copy, enterPage(pages.locks));
    const one = page(held.view);
    one.say('run');
    expect(one.sent).toEqual(['run']);
    await steps(one, held, copy);
    const shownBefore = shown();
    // The page goes away while its writes wait: the locks it held go free, and what it had not written never lands.
    await new Promise((done) => setTimeout(done, 30));
    held.kill();
    reload();

    enterPage(pages.locks);
    const after = page(copy);
    await vi.waitFor(() => expect(after.sent).toEqual(sent), WAIT);
    expect(shownBefore).toEqual([...sent, ...left]);
    expect(shown()).toEqual(left);
    await vi.waitFor(async () => expect(await kept(copy)).toEqual(left), WAIT);
    // Nothing comes back with the next page either.
    markChatGenerating(CHAT, false);
    await vi.waitFor(() => expect(after.sent).toEqual([...sent, ...left]), WAIT);
    markChatGenerating(CHAT, false);
    reload();
    const again = page(copy);
    await new Promise((done) => setTimeout(done, 100));
    expect(again.sent).toEqual([]);
    expect(shown()).toEqual([]);
    expect(await kept(copy)).toEqual([]);
  });

  const sendingNotes = () => localKeysStartingWith('quorvex-queue-sending:');

  it.each<{ name: string; saved: boolean; sent: string[] }>([
    { name: 'before its turn saved the message: the message is back at the head of the queue, once', saved: false, sent: ['second', 'third'] },
    { name: 'after its turn saved the message, its note still there: the message is not queued again', saved: true, sent: ['third'] },
  ])('loses no message a page took off the queue to send when the page goes $name', async ({ saved, sent }) => {
    const copy = await chatFolder();
    listChat();
    const held = mortalView(copy, enterPage(pages.locks));
    let savedTurn = false;
    // The page's turn of the taken message: as the chat runtime starts one, its first save of the user's message
    // landed or not; the page goes before it drops the note.
    const turn = async (message: ChatSend) => {
      if (message.text !== 'second' || !saved) return;
      const note = takeSendingNote(CHAT, message.text);
      expect(note).not.toBeNull();
      noteSendingTurn(note, 'turn-second');
      const startedAt = new Date().toISOString();
      const userMessage = { id: 'turn-second:user', type: 'message', role: 'user', content: message.text, createdAt: startedAt };
      await createRecordStore().saveThread(held.view, {
        thread: { id: CHAT, title: 'Queue', turns: [{ id: 'turn-second', userMessage: { content: message.text }, rawEvents: [userMessage], startedAt, completedAt: null }] },
        knownTurnIds: [],
      });
      savedTurn = true;
    };
    const one = page(held.view, turn);
    one.say('run');
    one.say('second');
    one.say('third');
    await vi.waitFor(async () => expect(await kept(copy)).toEqual(['second', 'third']), WAIT);
    markChatGenerating(CHAT, false);
    await vi.waitFor(() => expect(one.sent).toEqual(['run', 'second']), WAIT);
    // The take-off is written: the message is neither kept nor (unless saved) in the chat's history.
    await vi.waitFor(async () => expect(await kept(copy)).toEqual(['third']), WAIT);
    if (saved) await vi.waitFor(() => expect(savedTurn).toBe(true), WAIT);
    if (saved) expect(sendingNotes()).toHaveLength(1);
    held.kill();
    reload();

    enterPage(pages.locks);
    const after = page(copy);
    await vi.waitFor(() => expect(after.sent).toEqual(sent.slice(0, 1)), WAIT);
    expect(shown()).toEqual(sent.slice(1));
    await vi.waitFor(async () => expect(await kept(copy)).toEqual(sent.slice(1)), WAIT);
    expect(sendingNotes()).toEqual([]);
    markChatGenerating(CHAT, false);
    await vi.waitFor(() => expect(after.sent).toEqual(sent), WAIT);
    await vi.waitFor(async () => expect(await kept(copy)).toEqual([]), WAIT);
    // Nothing comes back with the next page either: each message went out once.
    markChatGenerating(CHAT, false);
    reload();
    enterPage(pages.locks);
    const again = page(copy);
    await new Promise((done) => setTimeout(done, 100));
    expect(again.sent).toEqual([]);
    expect(shown()).toEqual([]);
  });

  it('loses no message sent now off the queue when the page goes before its turn saved it', async () => {
    const copy = await chatFolder();
    listChat();
    const held = mortalView(copy, enterPage(pages.locks));
    // The turn of the message sent now never saves it: the page goes first.
    const one = page(held.view, (message) => (message.text === 'third' ? undefined : savedAtOnce(message)));
    one.say('run');
    one.say('second');
    one.say('third');
    await vi.waitFor(async () => expect(await kept(copy)).toEqual(['second', 'third']), WAIT);
    sendQueuedNow(queuedSendsFor(CHAT).find((entry) => entry.content === 'third')!);
    await vi.waitFor(() => expect(one.sent).toEqual(['run', 'third']), WAIT);
    await vi.waitFor(async () => expect(await kept(copy)).toEqual(['second']), WAIT);
    expect(sendingNotes()).toHaveLength(1);
    held.kill();
    reload();

    enterPage(pages.locks);
    const after = page(copy);
    await vi.waitFor(() => expect(after.sent).toEqual(['third']), WAIT);
    expect(shown()).toEqual(['second']);
    markChatGenerating(CHAT, false);
    await vi.waitFor(() => expect(after.sent).toEqual(['third', 'second']), WAIT);
    await vi.waitFor(async () => expect(await kept(copy)).toEqual([]), WAIT);
    expect(sendingNotes()).toEqual([]);
  });

  it('queues nothing again from a page that stopped keeping the queue while its turn still carries the message', async () => {
    const copy = await chatFolder();
    listChat();
    let note: string | null = null;
    const one = page(copy, (message) => {
      if (message.text === 'second') note = takeSendingNote(CHAT, message.text);
    });
    one.say('run');
    one.say('second');
    await vi.waitFor(async () => expect(await kept(copy)).toEqual(['second']), WAIT);
    markChatGenerating(CHAT, false);
    await vi.waitFor(async () => expect(await kept(copy)).toEqual([]), WAIT);
    expect(note).not.toBeNull();
    // The page lives on (its turn runs) but keeps the queue no longer: another page takes up nothing of it.
    pages.stopKept();
    enterPage(pages.locks);
    const two = page(copy);
    await new Promise((done) => setTimeout(done, 700));
    expect(two.sent).toEqual([]);
    expect(await kept(copy)).toEqual([]);
    // Its turn saves the message: the note goes, and with it the page's lock.
    dropSendingNote(note);
    await vi.waitFor(async () => expect((await pages.locks.query()).held.filter((lock) => lock.name.startsWith('quorvex-page:'))).toHaveLength(1), WAIT);
    await new Promise((done) => setTimeout(done, 700));
    expect(two.sent).toEqual([]);
    expect(shown()).toEqual([]);
  });
});
