// A page's changes to a browser folder's kept queues, noted in the browser's
// local storage the moment the page makes them: a write to the working copy
// is asynchronous and waits for the copy's lock across pages, so a page that
// goes away (a reload, a closed tab) may never finish it, while a note is in
// storage before the page shows the change. A page drops its note in the same
// locked step as the write that carries it. The notes a page left unwritten
// when it went away are written by the next page on the folder; a page that
// still lives writes its own. Each page holds a lock named by itself while it
// lives, so that the others can tell whether it is gone.
import { localKeysStartingWith, readLocal, readLocalJson, removeLocal, writeLocal } from '../core/storage';
import { isRecord } from './values';

const NOTE_PREFIX = 'quorvex-queue-note:';
const PAGE_LOCK_PREFIX = 'quorvex-page:';
/** A note of a page long gone whose chat no folder open since held: dropped after this long. */
export const STALE_NOTE_MS = 14 * 24 * 3600 * 1000;

/** One change of one chat's kept queue: the entries it added (in order) and the keys it removed. */
export interface QueueNote {
  /** Its key in local storage. */
  key: string;
  page: string;
  copy: string;
  threadId: string;
  added: Record<string, unknown>[];
  removed: string[];
  at: number;
  seq: number;
}

interface LockManagerLike {
  request<T>(name: string, work: () => Promise<T>): Promise<T>;
  query(): Promise<{ held?: { name?: string }[]; pending?: { name?: string }[] }>;
}

const locks = (): LockManagerLike | null => {
  const manager = (globalThis.navigator as { locks?: LockManagerLike } | undefined)?.locks;
  return manager && typeof manager.request === 'function' && typeof manager.query === 'function' ? manager : null;
};

let nextSeq = 0;

/** A new page's name: unique across the pages of the browser. */
export const newPageName = () => `page-${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 10)}`;

/**
 * Notes the change at once (synchronously); gives the note's key, or null when nothing changed or storage refused it
 * (then the change lives in the page only, as it would without notes).
 */
export function noteQueueChange(page: string, copy: string | null, threadId: string, added: readonly object[], removed: readonly string[]): string | null {
  if (!copy || (added.length === 0 && removed.length === 0)) return null;
  nextSeq += 1;
  const key = `${NOTE_PREFIX}${page}:${nextSeq}`;
  writeLocal(key, JSON.stringify({ page, copy, threadId, added, removed, at: Date.now(), seq: nextSeq }));
  return readLocal(key) === null ? null : key;
}

export function dropQueueNote(key: string | null | undefined): void {
  if (key) removeLocal(key);
}

const strings = (value: unknown) => (Array.isArray(value) ? value.filter((item): item is string => typeof item === 'string') : []);

function noteAt(key: string): QueueNote | null {
  const value = readLocalJson(key);
  if (!isRecord(value) || typeof value.page !== 'string' || typeof value.copy !== 'string' || typeof value.threadId !== 'string') return null;
  return {
    key,
    page: value.page,
    copy: value.copy,
    threadId: value.threadId,
    added: Array.isArray(value.added) ? value.added.filter(isRecord) : [],
    removed: strings(value.removed),
    at: typeof value.at === 'number' ? value.at : 0,
    seq: typeof value.seq === 'number' ? value.seq : 0,
  };
}

/** The notes other pages left on copies of this name, oldest first (by when they were made). */
export function notesOfOthers(copy: string | null, page: string): QueueNote[] {
  if (!copy) return [];
  const notes: QueueNote[] = [];
  for (const key of localKeysStartingWith(NOTE_PREFIX)) {
    if (key.startsWith(`${NOTE_PREFIX}${page}:`)) continue;
    const note = noteAt(key);
    if (note && note.copy === copy && note.page !== page) notes.push(note);
  }
  return notes.sort((a, b) => a.at - b.at || a.seq - b.seq);
}

/** The notes of those pages that are gone; all of them when the browser cannot tell which pages live. */
export async function notesOfGonePages(copy: string | null, page: string): Promise<QueueNote[]> {
  const notes = notesOfOthers(copy, page);
  if (notes.length === 0) return notes;
  const living = await livingPages();
  return living ? notes.filter((note) => !living.has(note.page)) : notes;
}

/** The pages of the browser that live now (by the locks they hold); null when the browser cannot tell. */
export async function livingPages(): Promise<Set<string> | null> {
  const manager = locks();
  if (!manager) return null;
  const state = await manager.query();
  return new Set(
    [...(state.held ?? []), ...(state.pending ?? [])]
      .map((lock) => lock.name ?? '')
      .filter((name) => name.startsWith(PAGE_LOCK_PREFIX))
      .map((name) => name.slice(PAGE_LOCK_PREFIX.length)),
  );
}

/** Holds the page's own lock, which tells the other pages it lives; gives the release. */
export function holdPageLock(page: string): () => void {
  const manager = locks();
  if (!manager) return () => {};
  let release: () => void = () => {};
  const held = new Promise<void>((done) => {
    release = done;
  });
  void manager.request(`${PAGE_LOCK_PREFIX}${page}`, () => held).catch(() => undefined);
  return () => release();
}
