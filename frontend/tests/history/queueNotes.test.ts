// @vitest-environment node
// The changes of a kept queue a page noted and left unwritten: written by the
// next page once the page that noted them is gone, never while it lives, in
// the order they were made, and only into the folder whose chat they are.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { changeKeptQueue, loadKeptQueue, writeQueueNotesLeft } from '../../src/history/keptQueues';
import { holdPageLock, noteQueueChange, notesOfOthers, STALE_NOTE_MS } from '../../src/history/queueNotes';
import { memoryFolder } from '../support/memoryDirectory';
import { installPageApis } from '../support/pageLocks';

const CHAT = 'chat-1';
const entry = (key: string) => ({ key, content: key, images: [], options: {}, queuedAt: 1 });
const chatFolder = () => memoryFolder('proj', { [`.WorkspaceBrain/chats/threads/${CHAT}/`]: '' });
const contents = async (copy: unknown) => (await loadKeptQueue(copy, CHAT)).map((kept) => kept.content);

beforeEach(() => {
  installPageApis();
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe('queue changes a page noted', () => {
  it('are written by another page only once the page that noted them is gone, in the order they were made', async () => {
    const copy = await chatFolder();
    await changeKeptQueue(copy, CHAT, () => [entry('old')]);
    const releaseGone = holdPageLock('gone');
    noteQueueChange('gone', 'proj', CHAT, [entry('a'), entry('b')], []);
    noteQueueChange('gone', 'proj', CHAT, [], ['a', 'old']);
    noteQueueChange('gone', 'proj', CHAT, [entry('c'), entry('b')], []);

    // Alive: its notes are its own.
    expect((await writeQueueNotesLeft(copy, 'here')).changed).toEqual(new Set());
    expect(await contents(copy)).toEqual(['old']);
    await changeKeptQueue(copy, CHAT, (queue) => queue, { page: 'here' });
    expect(await contents(copy)).toEqual(['old']);

    releaseGone();
    await new Promise((done) => setTimeout(done, 0));
    expect((await writeQueueNotesLeft(copy, 'here')).changed).toEqual(new Set([CHAT]));
    expect(await contents(copy)).toEqual(['b', 'c']);
    expect(notesOfOthers('proj', 'here')).toEqual([]);
    // Written once: a later change of this page finds nothing more to write.
    await changeKeptQueue(copy, CHAT, (queue) => queue.filter((kept) => kept.key !== 'b'), { page: 'here' });
    expect(await contents(copy)).toEqual(['c']);
  });

  it('are written once: a note another page wrote and dropped, still shown by a page whose storage lags, brings nothing back', async () => {
    const copy = await chatFolder();
    noteQueueChange('gone', 'proj', CHAT, [entry('x'), entry('y')], []);
    const [note] = notesOfOthers('proj', 'here');
    const stored = localStorage.getItem(note.key)!;
    await writeQueueNotesLeft(copy, 'here');
    expect(await contents(copy)).toEqual(['x', 'y']);
    // Sent from the queue, one after the other, by the page that wrote it.
    await changeKeptQueue(copy, CHAT, (queue) => queue.filter((kept) => kept.key !== 'x'), { page: 'here' });
    await changeKeptQueue(copy, CHAT, (queue) => queue.filter((kept) => kept.key !== 'y'), { page: 'here' });
    // Another page's storage still holds the note.
    localStorage.setItem(note.key, stored);
    expect((await writeQueueNotesLeft(copy, 'there')).changed).toEqual(new Set());
    expect(await contents(copy)).toEqual([]);
    expect(notesOfOthers('proj', 'there')).toEqual([]);
  });

  it('of a chat another folder of the same name holds are left to it, until they are too old; those of a chat deleted go', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(1_000_000_000_000);
    const other = await memoryFolder('proj');
    const copy = await chatFolder();
    noteQueueChange('gone', 'proj', CHAT, [entry('theirs')], []);

    const left = await writeQueueNotesLeft(other, 'here');
    expect(left.changed).toEqual(new Set());
    expect(left.foreign).toHaveLength(1);
    expect(await contents(other)).toEqual([]);
    expect((await writeQueueNotesLeft(copy, 'here')).changed).toEqual(new Set([CHAT]));
    expect(await contents(copy)).toEqual(['theirs']);

    noteQueueChange('gone', 'proj', CHAT, [entry('stale')], []);
    vi.setSystemTime(1_000_000_000_000 + STALE_NOTE_MS + 1);
    expect((await writeQueueNotesLeft(other, 'here')).foreign).toEqual([]);
    expect(notesOfOthers('proj', 'here')).toEqual([]);

    const marks = await (await (await copy.getDirectoryHandle('.WorkspaceBrain')).getDirectoryHandle('chats')).getDirectoryHandle('deleted', { create: true });
    await marks.getFileHandle(CHAT, { create: true });
    noteQueueChange('gone', 'proj', CHAT, [entry('of a deleted chat')], []);
    await writeQueueNotesLeft(copy, 'here');
    expect(notesOfOthers('proj', 'here')).toEqual([]);
    expect(await contents(copy)).toEqual([]);
  });
});
