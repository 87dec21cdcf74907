// A queued message a page took off its chat's kept queue to send it, noted in
// the browser's local storage (before the take-off is written) until the
// folder's history holds the turn that carries it: a page that goes away in
// between (a reload, a closed tab) would otherwise leave it neither queued nor
// in the chat. The note names the turn once its page starts it; the page drops
// the note once the history saved that turn's user message. The next page on
// the folder that finds the note of a page gone puts the message back at the
// head of its chat's queue, unless the queue or the history has it already.
import { localKeysStartingWith, readLocalJson, removeLocal, writeLocal } from '../core/storage';
import { livingPages } from './queueNotes';
import { isRecord } from './values';

const SENDING_PREFIX = 'quorvex-queue-sending:';

/** One message on its way from a kept queue to its chat's history. */
export interface SendingNote {
  /** Its key in local storage. */
  key: string;
  page: string;
  copy: string;
  threadId: string;
  /** The message as it was kept (its key among them). */
  entry: Record<string, unknown>;
  /** The turn that sends it, once its page started one. */
  turnId: string | null;
  at: number;
}

let nextSeq = 0;
/** The messages this page took off a kept queue whose turn has not started yet, by chat. */
const takenHere = new Map<string, { key: string; content: string }>();

const text = (value: unknown) => (typeof value === 'string' ? value.trim() : '');

function noteAt(key: string): SendingNote | null {
  const value = readLocalJson(key);
  if (!isRecord(value) || typeof value.page !== 'string' || typeof value.copy !== 'string' || typeof value.threadId !== 'string' || !isRecord(value.entry)) return null;
  return {
    key,
    page: value.page,
    copy: value.copy,
    threadId: value.threadId,
    entry: value.entry,
    turnId: typeof value.turnId === 'string' && value.turnId ? value.turnId : null,
    at: typeof value.at === 'number' ? value.at : 0,
  };
}

const stored = (note: SendingNote) => JSON.stringify({ page: note.page, copy: note.copy, threadId: note.threadId, entry: note.entry, turnId: note.turnId, at: note.at });

/**
 * Notes at once (synchronously) that the page takes the message off its chat's kept queue to send it; gives the
 * note's key, or null when storage refused it (then the message lives in the page only, as it would without notes).
 */
export function noteSending(page: string, copy: string | null, threadId: string, entry: Record<string, unknown>): string | null {
  if (!copy) return null;
  nextSeq += 1;
  const note: SendingNote = { key: `${SENDING_PREFIX}${page}:${nextSeq}`, page, copy, threadId, entry: { ...entry }, turnId: null, at: Date.now() };
  writeLocal(note.key, stored(note));
  if (noteAt(note.key) === null) return null;
  takenHere.set(threadId, { key: note.key, content: text(entry.content) });
  return note.key;
}

/** The page sends the message it took after all (its turn starts): the note of it, which the turn now carries. */
export function takeSendingNote(threadId: string, content: string): string | null {
  const taken = takenHere.get(threadId);
  if (!taken || taken.content !== content.trim()) return null;
  takenHere.delete(threadId);
  return taken.key;
}

/** The turn that sends the noted message: named in its note before the turn is first saved. */
export function noteSendingTurn(key: string | null, turnId: string): void {
  const note = key ? noteAt(key) : null;
  if (note) writeLocal(note.key, stored({ ...note, turnId }));
}

/** Hear each note of this page dropped. */
const droppedListeners = new Set<() => void>();

/** The message is in its chat's history (or back with the user, or it stays queued): its note goes. */
export function dropSendingNote(key: string | null | undefined): void {
  if (!key) return;
  for (const [threadId, taken] of Array.from(takenHere)) if (taken.key === key) takenHere.delete(threadId);
  removeLocal(key);
  for (const listener of Array.from(droppedListeners)) listener();
}

/** Settles once no note the page made is left: every message it took off a queue is in its chat's history. */
export function whenPageSent(page: string): Promise<void> {
  const left = () => localKeysStartingWith(`${SENDING_PREFIX}${page}:`).length > 0;
  if (!left()) return Promise.resolve();
  return new Promise((done) => {
    const listener = () => {
      if (left()) return;
      droppedListeners.delete(listener);
      done();
    };
    droppedListeners.add(listener);
  });
}

/** The sending notes that pages now gone left on copies of this name, oldest first; all others' when the browser cannot tell which pages live. */
export async function sendingNotesOfGonePages(copy: string | null, page: string): Promise<SendingNote[]> {
  if (!copy) return [];
  const notes: SendingNote[] = [];
  for (const key of localKeysStartingWith(SENDING_PREFIX)) {
    if (key.startsWith(`${SENDING_PREFIX}${page}:`)) continue;
    const note = noteAt(key);
    if (note && note.copy === copy && note.page !== page) notes.push(note);
  }
  if (notes.length === 0) return notes;
  const living = await livingPages();
  return notes.filter((note) => !living?.has(note.page)).sort((a, b) => a.at - b.at);
}

export function resetSendingNotesForTests(): void {
  takenHere.clear();
  droppedListeners.clear();
}
