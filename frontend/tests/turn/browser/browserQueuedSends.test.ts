// @vitest-environment node
// A browser folder's queued messages kept in its working copy, as a page
// lives through them: queued behind a turn, the page gone (a reload) and a
// new one on the folder, a message another page already sent, a chat
// deleted, and the folder changed for another and back.
import { afterEach, describe, expect, it, vi } from 'vitest';

import { changeKeptQueue, loadKeptQueue, loadKeptQueues } from '../../../src/history/keptQueues';
import { markChatGenerating, resetGeneratingChatsForTests } from '../../../src/lanes/generatingChats';
import { resetThreadStoreForTests, setThreadState } from '../../../src/threads/threadStore';
import type { ChatSend } from '../../../src/turn/chatRuntime';
import { keepBrowserQueuedSends } from '../../../src/turn/browser/browserQueuedSends';
import { dropQueuedSend, queuedSendsFor, queueSend, resetQueuedSendsForTests } from '../../../src/turn/queuedSends';
import { memoryFolder, type MemoryDirectory } from '../../support/memoryDirectory';

const CHAT = 'chat-1';
const WAIT = { timeout: 5000 };
let stops: (() => void)[] = [];

afterEach(() => {
  for (const stop of stops) stop();
  stops = [];
  resetQueuedSendsForTests();
  resetGeneratingChatsForTests();
  resetThreadStoreForTests();
});

/** One page on the folder: its keeper, what it sent, and the folder it shows (changeable). */
function page(first: MemoryDirectory | null) {
  let copy: unknown = first;
  const listeners = new Set<() => void>();
  const sent: string[] = [];
  const send = (message: ChatSend) => {
    sent.push(message.text);
    markChatGenerating(message.chatId, true);
  };
  stops.push(keepBrowserQueuedSends({ copy: () => copy, onCopyChange: (listener) => (listeners.add(listener), () => listeners.delete(listener)), send }));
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
const reload = () => {
  for (const stop of stops) stop();
  stops = [];
  resetQueuedSendsForTests();
  resetGeneratingChatsForTests();
};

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
});
