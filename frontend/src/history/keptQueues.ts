// The messages each chat of a browser folder has queued behind its running
// turn, kept in the working copy beside the chats (`.WorkspaceBrain/chats/
// queues/`, a file per chat that has any), so that a reload or a crash of the
// page and the folder's other pages find them. A queue is changed only as a
// whole step under the copy's lock across pages (read, change, write), so
// that two pages' changes never overwrite each other; a chat deleted keeps no
// queue. A page's change is noted in the browser at once (queueNotes.ts) and
// its note dropped in the step that writes it; every step first writes what
// pages gone away left noted, so that no later step undoes or repeats it. A
// message a page gone took off to send and its chat's history lacks goes back
// at the head of the queue (sendingNotes.ts).
import { asCopyRoot, type CopyRoot } from './historyFile';
import { dropQueueNote, notesOfGonePages, STALE_NOTE_MS, type QueueNote } from './queueNotes';
import { acrossPages, copyName, DELETED, entryNames, fileKey, hasFile, idOfKey, readRecord, recordFolder, removeRecord, THREADS, writeRecord } from './recordFiles';
import { dropSendingNote, sendingNotesOfGonePages, type SendingNote } from './sendingNotes';
import { turnFileOf } from './turnFiles';
import { isRecord } from './values';

const QUEUES = 'queues';

export type KeptQueue = Record<string, unknown>[];

const fileOf = (threadId: string) => `${fileKey(threadId)}.json`;
const entriesOf = (value: unknown): KeptQueue => (isRecord(value) && Array.isArray(value.queue) ? value.queue.filter(isRecord) : []);

async function isDeleted(root: unknown, threadId: string): Promise<boolean> {
  const marks = await recordFolder(root, [DELETED], false);
  return marks !== null && (await hasFile(marks, fileKey(threadId)));
}

/** Every chat's kept queue on the copy, by chat id (only chats that have one). */
export function loadKeptQueues(copy: unknown): Promise<Map<string, KeptQueue>> {
  const root = asCopyRoot(copy);
  return acrossPages(root, async () => {
    const out = new Map<string, KeptQueue>();
    const folder = await recordFolder(root, [QUEUES], false);
    if (!folder) return out;
    for (const name of await entryNames(folder)) {
      const id = name.endsWith('.json') ? idOfKey(name.slice(0, -'.json'.length)) : null;
      if (id === null || (await isDeleted(root, id))) continue;
      const queue = entriesOf(await readRecord(folder, name));
      if (queue.length > 0) out.set(id, queue);
    }
    return out;
  });
}

/** The chat's kept queue, in order; empty when it has none. */
export function loadKeptQueue(copy: unknown, threadId: string): Promise<KeptQueue> {
  const root = asCopyRoot(copy);
  return acrossPages(root, async () => {
    if (await isDeleted(root, threadId)) return [];
    const folder = await recordFolder(root, [QUEUES], false);
    return folder ? entriesOf(await readRecord(folder, fileOf(threadId))) : [];
  });
}

/** How many notes written into a chat's queue its file remembers, so that none is written twice. */
const WRITTEN_KEPT = 64;

const writtenOf = (value: unknown): string[] =>
  isRecord(value) && Array.isArray(value.written) ? value.written.filter((key): key is string => typeof key === 'string') : [];

/**
 * Changes the chat's kept queue as `change` says; the caller holds the copy's lock. With `note`, the change is that
 * note's: made once only (a page's storage may still show a note another page wrote and dropped), and remembered.
 * Gives the queue kept and whether it was changed.
 */
async function changeLocked(root: CopyRoot, threadId: string, change: (queue: KeptQueue) => KeptQueue, note?: string | null): Promise<{ queue: KeptQueue; changed: boolean }> {
  const deleted = await isDeleted(root, threadId);
  const existing = await recordFolder(root, [QUEUES], false);
  const record = existing ? await readRecord(existing, fileOf(threadId)) : null;
  const before = entriesOf(record);
  const written = writtenOf(record);
  if (note && written.includes(note)) return { queue: before, changed: false };
  const after = deleted ? [] : change(before);
  const remembered = note ? [...written, note].slice(-WRITTEN_KEPT) : written;
  if (after.length === 0 && (deleted || remembered.length === 0)) {
    if (existing) await removeRecord(existing, fileOf(threadId));
    return { queue: [], changed: true };
  }
  await writeRecord((await recordFolder(root, [QUEUES], true))!, fileOf(threadId), remembered.length > 0 ? { queue: after, written: remembered } : { queue: after });
  return { queue: after, changed: true };
}

/** The queue with the note's change made: its removed keys gone, its added entries behind those kept (each once). */
export function withNote(queue: KeptQueue, note: Pick<QueueNote, 'added' | 'removed'>): KeptQueue {
  const keyOf = (entry: Record<string, unknown>) => String(entry.key ?? '');
  const kept = queue.filter((entry) => !note.removed.includes(keyOf(entry)));
  for (const entry of note.added) if (!note.removed.includes(keyOf(entry)) && !kept.some((other) => keyOf(other) === keyOf(entry))) kept.push({ ...entry });
  return kept;
}

/** What writing the notes pages left did: the chats whose kept queue it changed, the notes of another folder it left. */
export interface NotesWritten {
  changed: Set<string>;
  foreign: string[];
}

/**
 * Writes the changes pages gone away left noted on this copy (those of its own chats: another folder of the same name
 * keeps its own), each in the order they were made; the caller holds the copy's lock.
 */
async function writeLostNotes(root: CopyRoot, page: string): Promise<NotesWritten> {
  const changed = new Set<string>();
  const foreign: string[] = [];
  for (const note of await notesOfGonePages(copyName(root), page)) {
    const ours = (await isDeleted(root, note.threadId)) || (await recordFolder(root, [THREADS, fileKey(note.threadId)], false)) !== null;
    if (!ours) {
      if (Date.now() - note.at > STALE_NOTE_MS) dropQueueNote(note.key);
      else foreign.push(note.key);
      continue;
    }
    try {
      if ((await changeLocked(root, note.threadId, (queue) => withNote(queue, note), note.key)).changed) changed.add(note.threadId);
    } finally {
      dropQueueNote(note.key);
    }
  }
  for (const note of await sendingNotesOfGonePages(copyName(root), page)) {
    const ours = (await isDeleted(root, note.threadId)) || (await recordFolder(root, [THREADS, fileKey(note.threadId)], false)) !== null;
    if (!ours) {
      if (Date.now() - note.at > STALE_NOTE_MS) dropSendingNote(note.key);
      else foreign.push(note.key);
      continue;
    }
    try {
      if (await putBack(root, note)) changed.add(note.threadId);
    } finally {
      dropSendingNote(note.key);
    }
  }
  return { changed, foreign };
}

/** Whether the chat's history holds the turn (any of its files); the caller holds the copy's lock. */
async function historyHasTurn(root: CopyRoot, threadId: string, turnId: string): Promise<boolean> {
  const folder = await recordFolder(root, [THREADS, fileKey(threadId)], false);
  const key = fileKey(turnId);
  return folder !== null && (await entryNames(folder)).some((name) => turnFileOf(name)?.key === key);
}

/**
 * The message a page gone took off the queue to send, back at the head of its chat's queue unless the queue still
 * has it or the history holds its turn; the caller holds the copy's lock. Gives whether the queue changed.
 */
async function putBack(root: CopyRoot, note: SendingNote): Promise<boolean> {
  const key = String(note.entry.key ?? '');
  if (!key || (note.turnId && (await historyHasTurn(root, note.threadId, note.turnId)))) return false;
  let back = false;
  const { changed } = await changeLocked(
    root,
    note.threadId,
    (queue) => {
      if (queue.some((entry) => String(entry.key ?? '') === key)) return queue;
      back = true;
      return [{ ...note.entry }, ...queue];
    },
    note.key,
  );
  return changed && back;
}

/** What a page's change of a kept queue carries of its note: the page, and the key of the change's own note. */
export interface NotedBy {
  page: string;
  note?: string | null;
  /** Hears what writing the notes pages left did, before the change. */
  wrote?: (written: NotesWritten) => void;
}

/**
 * Changes the chat's kept queue as `change` says, while no other page works on the copy's records; gives the queue
 * kept. With `noted`, what pages gone away left noted is written first, and the change's own note is dropped with
 * its write (or its failure).
 */
export function changeKeptQueue(copy: unknown, threadId: string, change: (queue: KeptQueue) => KeptQueue, noted?: NotedBy): Promise<KeptQueue> {
  const root = asCopyRoot(copy);
  return acrossPages(root, async () => {
    try {
      if (noted) {
        const written = await writeLostNotes(root, noted.page);
        noted.wrote?.(written);
      }
      return (await changeLocked(root, threadId, change, noted?.note)).queue;
    } finally {
      dropQueueNote(noted?.note);
    }
  });
}

/** Writes what pages gone away left noted on the copy. */
export function writeQueueNotesLeft(copy: unknown, page: string): Promise<NotesWritten> {
  const root = asCopyRoot(copy);
  return acrossPages(root, () => writeLostNotes(root, page));
}
