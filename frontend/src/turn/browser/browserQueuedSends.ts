// The browser edition keeps each chat's queued messages in the open folder
// (history/keptQueues.ts) rather than in the page alone: a reload or a crash
// of the tab finds them again, and so does another tab on the folder, which
// shows them queued too. Every page on the folder shows the queue as it is
// kept: a page changes the kept queue by what it added and removed (never by
// writing its whole view over another page's), tells the others, and they
// read it again. A message goes out from one page only: the page whose turn
// ended claims it off the kept queue before sending it, and a page does not
// send a chat's queue while the chat's turn runs (or waits to start) in
// another page; a page that claims nothing leaves the message to the page
// that did. Queued messages belong to their folder: another folder opened
// here leaves them kept there until that folder is open again. A change is
// noted in the browser the moment it is made, before it shows, so that a page
// that goes away before its write lands (a reload, a closed tab) loses
// nothing: the next page on the folder writes what it left noted. So is a
// message the page takes off the kept queue to send, until the chat's history
// holds it: the next page puts back what a page gone sent no further.
import { changeKeptQueue, loadKeptQueue, loadKeptQueues, writeQueueNotesLeft, type KeptQueue, type NotedBy, type NotesWritten } from '../../history/keptQueues';
import { holdPageLock, newPageName, noteQueueChange, notesOfGonePages } from '../../history/queueNotes';
import { dropSendingNote, noteSending, sendingNotesOfGonePages, whenPageSent } from '../../history/sendingNotes';
import { isChatGenerating, subscribeGeneratingChats } from '../../lanes/generatingChats';
import { chatsRunningOn, copyNameOf, holdSendClaim } from '../../threads/historyNews';
import { getThreadState, subscribeThreads } from '../../threads/threadStore';
import type { ChatSend } from '../chatRuntime';
import {
  queuedSendsFor,
  releaseRefusedQueuedSend,
  replaceQueuedSends,
  sendDueQueuedSends,
  setQueueClaim,
  setQueueGate,
  setQueueKeeper,
  type KeptQueuedSend,
} from '../queuedSends';

const LOG = '[queued-sends]';
const POLL_MS = 500;
/** How often, and how long at most, a page that claimed a message looks for its turn running before it lets the claim go (its turn marks the chat generating at once, so the longest wait binds only a send that never began). */
const CLAIM_LOOK_MS = 50;
const CLAIM_HOLD_MS = 10000;

export interface QueueKeeping {
  /** The working copy of the browser folder open now; null while none is. */
  copy(): unknown;
  /** Runs the listener on each change of the open folder; gives the remover. */
  onCopyChange(listener: () => void): () => void;
  /**
   * Starts the turn of a kept message another page queued (or this page before a reload), given its key; a promise
   * it gives rejects when the start is refused, and the message goes back to its queue.
   */
  send(send: ChatSend): unknown;
}

const text = (value: unknown) => (typeof value === 'string' ? value.trim() : '');
const strings = (value: unknown) => (Array.isArray(value) ? value.filter((item): item is string => typeof item === 'string') : []);
const keyOf = (entry: Record<string, unknown>) => String(entry.key ?? '');

/** What the page keeps of the folder's queues while it lives. */
interface KeepingState {
  live: boolean;
  /** This page's name on the queue channels and notes: what a page told itself is not heard as news. */
  page: string;
  copy: unknown;
  /** The folder each chat's queue is kept in. */
  owner: Map<string, unknown>;
  /** Each chat's queue (its keys) as this page last showed it: a change is told as what it added and removed. */
  shown: Map<string, string[]>;
  /** Keys this page added or removed (or claims) whose write is not done yet: a read meanwhile does not undo them. */
  adding: Map<string, Map<string, KeptQueuedSend>>;
  removing: Map<string, Set<string>>;
  /** Chats whose turn runs, or waits to start, in another page on the folder. */
  elsewhere: Set<string>;
  /** Kept queues read before their chat was in the thread store: taken up once it is. */
  unlisted: Map<string, KeptQueue>;
  channel: BroadcastChannel | null;
  /** Notes of pages gone that belong to no chat of the open folder (another folder of its name): left alone. */
  foreign: Set<string>;
  /** The send claims this page holds, by chat, until the turn of the message it claimed runs. */
  claims: Map<string, () => void>;
  /** One change or read of the kept queues at a time, in the order they were asked for. */
  serial: <T>(work: () => Promise<T>) => Promise<T>;
  sendOf: (threadId: string, kept: KeptQueuedSend) => () => unknown;
}

/** Runs works one at a time, in the order they were asked for, each whether or not the one before failed. */
function serialWorks(): <T>(work: () => Promise<T>) => Promise<T> {
  let chain: Promise<unknown> = Promise.resolve();
  return <T>(work: () => Promise<T>): Promise<T> => {
    const next = chain.then(work, work);
    chain = next.catch(() => undefined);
    return next;
  };
}

const setOf = <T>(map: Map<string, T>, id: string, make: () => T): T => {
  let value = map.get(id);
  if (value === undefined) {
    value = make();
    map.set(id, value);
  }
  return value;
};

const sendOf = (keeping: QueueKeeping) => (threadId: string, kept: KeptQueuedSend) => (queuedKey?: string) =>
  keeping.send({
    chatId: threadId,
    text: kept.content,
    images: kept.images as ChatSend['images'],
    modelContent: text(kept.options.modelContent) || undefined,
    workspaceRoot: text(kept.options.workspaceRoot) || undefined,
    attachedPaths: strings(kept.options.attachedPaths),
    queuedKey,
  });

const isListed = (threadId: string) => getThreadState().threads.some((thread) => thread.id === threadId);

/** Shows the chat's queue as kept, with what this page changed and has not written yet. */
function show(state: KeepingState, threadId: string, kept: KeptQueue): void {
  if (!state.live) return;
  if (!isListed(threadId) && queuedSendsFor(threadId).length === 0) {
    if (kept.length > 0) state.unlisted.set(threadId, kept);
    else state.unlisted.delete(threadId);
    return;
  }
  state.unlisted.delete(threadId);
  const gone = state.removing.get(threadId);
  const added = state.adding.get(threadId);
  const next: Record<string, unknown>[] = kept.filter((entry) => !gone?.has(keyOf(entry)));
  for (const [key, entry] of added ?? []) if (!next.some((kept) => keyOf(kept) === key)) next.push({ ...entry });
  replaceQueuedSends(threadId, next, state.sendOf);
  state.shown.set(threadId, queuedSendsFor(threadId).map((entry) => entry.key));
}

function tell(state: KeepingState, threadId: string): void {
  state.channel?.postMessage({ threadId, page: state.page });
}

/** Reads the chat's kept queue again and shows it. */
function readAgain(state: KeepingState, threadId: string): Promise<void> {
  const home = state.owner.get(threadId) ?? state.copy;
  if (!home) return Promise.resolve();
  return state.serial(async () => {
    const kept = await loadKeptQueue(home, threadId);
    if (home === state.copy) {
      state.owner.set(threadId, home);
      show(state, threadId, kept);
    }
  }).catch((error) => console.warn(`${LOG} reading the kept queue of ${threadId} failed:`, error));
}

/**
 * The chats of the folder whose turn runs or waits in another page, looked at again; the queues that may go now go
 * (a chat whose turn ended elsewhere, or whose page went away, whether or not this page saw that turn run).
 */
async function lookElsewhere(state: KeepingState): Promise<void> {
  const home = state.copy;
  if (!home) return;
  const running = await chatsRunningOn(home, { waiting: true }).catch(() => null);
  if (!state.live || home !== state.copy) return;
  state.elsewhere = new Set([...(running ?? [])].filter((id) => !isChatGenerating(id) && queuedSendsFor(id).length > 0));
  // A message refused because the chat's turn ran in another page may go once that turn is over.
  if (running) {
    for (const threadId of state.owner.keys()) {
      if (queuedSendsFor(threadId)[0]?.refusal && !running.has(threadId) && !isChatGenerating(threadId)) releaseRefusedQueuedSend(threadId);
    }
  }
  sendDueQueuedSends();
}

/** The queue keeper: a chat's queue as this page now shows it is kept as what it added and removed, and told. */
const keeperOf = (state: KeepingState) => (threadId: string, queue: KeptQueuedSend[], sending?: string) => {
  const home = state.owner.get(threadId) ?? state.copy;
  if (!home || !state.live) return;
  state.owner.set(threadId, home);
  const before = state.shown.get(threadId) ?? [];
  const now = queue.map((entry) => entry.key);
  state.shown.set(threadId, now);
  const added = queue.filter((entry) => !before.includes(entry.key));
  const removed = before.filter((key) => !now.includes(key) && key !== sending);
  if (added.length === 0 && removed.length === 0) return;
  const pendingAdd = setOf(state.adding, threadId, () => new Map());
  const pendingRemove = setOf(state.removing, threadId, () => new Set());
  for (const entry of added) pendingAdd.set(entry.key, entry);
  for (const key of removed) {
    pendingRemove.add(key);
    pendingAdd.delete(key);
  }
  // Noted before the page shows it: a page gone before the write below lands leaves it to the next page.
  const note = noteQueueChange(state.page, copyNameOf(home), threadId, added, removed);
  void state.serial(() =>
    changeKeptQueue(
      home,
      threadId,
      (kept) => [
        ...kept.filter((entry) => !removed.includes(keyOf(entry))),
        ...added.filter((entry) => !kept.some((other) => keyOf(other) === entry.key)).map((entry) => ({ ...entry })),
      ],
      noted(state, note),
    ),
  )
    .then(
      () => tell(state, threadId),
      (error) => console.warn(`${LOG} keeping the queue of ${threadId} failed:`, error),
    )
    .finally(() => {
      for (const entry of added) if (state.adding.get(threadId)?.get(entry.key) === entry) state.adding.get(threadId)?.delete(entry.key);
      for (const key of removed) state.removing.get(threadId)?.delete(key);
    });
};

/** Lets the chat's send claim go (held since this page claimed a message of it); nothing when none is held. */
function letClaimGo(state: KeepingState, threadId: string): void {
  const release = state.claims.get(threadId);
  state.claims.delete(threadId);
  release?.();
}

/**
 * Keeps the claim until the claimed message's turn runs (or ran here and ended), then lets it go. A turn here that
 * begins and ends between two looks (a send refused at once) is heard as it goes, so the claim never outlives it;
 * a page that goes away loses the claim with its other locks.
 */
async function holdClaimUntilRunning(state: KeepingState, home: unknown, threadId: string, release: () => void): Promise<void> {
  state.claims.set(threadId, release);
  const until = Date.now() + CLAIM_HOLD_MS;
  let seenHere = false;
  let endedHere = false;
  const stopHearing = subscribeGeneratingChats((generating) => {
    if (generating.has(threadId)) seenHere = true;
    else if (seenHere) endedHere = true;
  });
  try {
    while (state.claims.get(threadId) === release && Date.now() < until && !endedHere) {
      await new Promise((done) => setTimeout(done, CLAIM_LOOK_MS));
      if (endedHere || (await chatsRunningOn(home).catch(() => null))?.has(threadId)) break;
    }
  } finally {
    stopHearing();
  }
  if (state.claims.get(threadId) === release) letClaimGo(state, threadId);
}

/**
 * The claim of a kept message before this page sends it: true when this page took it off the kept queue. The chat's
 * send claim is held across pages from before the look at where its turn runs until that turn runs, so that two
 * pages never both send from one chat's queue.
 */
const claimOf = (state: KeepingState) => async (threadId: string, kept: KeptQueuedSend): Promise<boolean> => {
  const home = state.owner.get(threadId);
  // Not kept in any folder (queued outside one): this page alone has it.
  if (!home) return true;
  // Its folder is no longer open here: it stays kept there.
  if (home !== state.copy) return false;
  const pendingRemove = setOf(state.removing, threadId, () => new Set());
  pendingRemove.add(kept.key);
  let ours = false;
  let sending: string | null = null;
  // A claim this page still holds for the chat is of a turn that is over now that its queue goes on.
  letClaimGo(state, threadId);
  const release = await holdSendClaim(home, threadId);
  try {
    const running = await chatsRunningOn(home, { waiting: true }).catch(() => null);
    if (running?.has(threadId) && !isChatGenerating(threadId)) {
      // The chat's turn runs in another page: the message waits, queued, until it ends.
      state.elsewhere.add(threadId);
      return false;
    }
    // Noted before the queue drops it: a page gone before its turn saved the message leaves it to the next page.
    sending = noteSending(state.page, copyNameOf(home), threadId, { ...kept });
    await state.serial(() =>
      changeKeptQueue(
        home,
        threadId,
        (queue) => {
          ours = queue.some((entry) => keyOf(entry) === kept.key);
          return queue.filter((entry) => keyOf(entry) !== kept.key);
        },
        noted(state),
      ),
    );
    if (ours) tell(state, threadId);
    return ours;
  } finally {
    if (ours) void holdClaimUntilRunning(state, home, threadId, release);
    else {
      release();
      dropSendingNote(sending);
    }
    pendingRemove.delete(kept.key);
    // What is kept now shows again: the message itself, when it still waits there.
    if (!ours) void readAgain(state, threadId);
  }
};

/** Whether this page may send a chat's queue now: its turn runs in no other page and its folder is the one open here. */
const gateOf = (state: KeepingState) => (threadId: string) => !state.elsewhere.has(threadId) && (state.owner.get(threadId) ?? state.copy) === state.copy;

/** What pages gone away left noted and this page wrote: the notes of another folder left alone from now on. */
function heardWritten(state: KeepingState, written: NotesWritten): Set<string> {
  for (const key of written.foreign) state.foreign.add(key);
  return written.changed;
}

/** Writes, under the copy's lock, what pages gone away left noted on the folder; gives the chats it changed. */
async function writeLostNotes(state: KeepingState, copy: unknown): Promise<Set<string>> {
  const written = await writeQueueNotesLeft(copy, state.page).catch((error) => {
    console.warn(`${LOG} writing the queue changes a page left failed:`, error);
    return { changed: new Set<string>(), foreign: [] };
  });
  return heardWritten(state, written);
}

/** Chats whose kept queue a change of this page wrote from another page's notes first: shown again here and told. */
const noted = (state: KeepingState, note?: string | null): NotedBy => ({
  page: state.page,
  note,
  wrote: (written) => {
    for (const threadId of heardWritten(state, written)) {
      tell(state, threadId);
      void readAgain(state, threadId);
    }
  },
});

/** A page on the folder went away with changes unwritten: they are written, shown here and told to the others. */
async function takeUpNotesLeft(state: KeepingState): Promise<void> {
  const copy = state.copy;
  if (!copy) return;
  const left = [
    ...(await notesOfGonePages(copyNameOf(copy), state.page).catch(() => [])),
    ...(await sendingNotesOfGonePages(copyNameOf(copy), state.page).catch(() => [])),
  ];
  if (!left.some((note) => !state.foreign.has(note.key)) || !state.live || copy !== state.copy) return;
  const written = await state.serial(() => writeLostNotes(state, copy));
  for (const threadId of written) {
    tell(state, threadId);
    void readAgain(state, threadId);
  }
  if (written.size > 0) void lookElsewhere(state);
}

/** The folder open now: its kept queues taken up; those of the folder before forgotten here (they stay kept there). */
function openCopy(state: KeepingState, next: unknown): void {
  state.channel?.close();
  state.channel = null;
  for (const [threadId, home] of Array.from(state.owner)) {
    if (home === next) continue;
    state.owner.delete(threadId);
    state.shown.delete(threadId);
    state.adding.delete(threadId);
    state.removing.delete(threadId);
    replaceQueuedSends(threadId, [], state.sendOf);
  }
  state.unlisted.clear();
  state.elsewhere = new Set();
  state.copy = next;
  if (!next) return;
  const name = copyNameOf(next);
  if (name && typeof BroadcastChannel === 'function') {
    state.channel = new BroadcastChannel(`quorvex-queues:${name}`);
    state.channel.onmessage = (event: MessageEvent) => {
      const data = event.data as { threadId?: unknown; page?: unknown } | null;
      if (data?.page !== state.page && typeof data?.threadId === 'string' && state.copy === next) void readAgain(state, data.threadId);
    };
  }
  state.foreign.clear();
  void state.serial(async () => {
    const written = await writeLostNotes(state, next);
    const queues = await loadKeptQueues(next);
    if (!state.live || state.copy !== next) return;
    for (const [threadId, kept] of queues) {
      state.owner.set(threadId, next);
      show(state, threadId, kept);
    }
    for (const threadId of written) tell(state, threadId);
  })
    .catch((error) => console.warn(`${LOG} reading the folder's kept queues failed:`, error))
    .then(() => lookElsewhere(state));
}

/** Keeps the page's queues in the open folder while the page lives; gives the remover. */
export function keepBrowserQueuedSends(keeping: QueueKeeping): () => void {
  const state: KeepingState = {
    live: true,
    page: newPageName(),
    copy: keeping.copy() ?? null,
    owner: new Map(),
    shown: new Map(),
    adding: new Map(),
    removing: new Map(),
    elsewhere: new Set(),
    unlisted: new Map(),
    channel: null,
    foreign: new Set(),
    claims: new Map(),
    serial: serialWorks(),
    sendOf: sendOf(keeping),
  };
  const releasePage = holdPageLock(state.page);
  const stopKeeper = setQueueKeeper(keeperOf(state));
  const stopClaim = setQueueClaim(claimOf(state));
  const stopGate = setQueueGate(gateOf(state));
  const stopCopy = keeping.onCopyChange(() => {
    const next = keeping.copy() ?? null;
    if (next !== state.copy) openCopy(state, next);
  });
  // A chat whose kept queue was read before the folder's chats were: taken up once it is listed.
  const stopThreads = subscribeThreads(() => {
    if (state.unlisted.size === 0) return;
    let any = false;
    for (const [threadId, kept] of Array.from(state.unlisted)) {
      if (!isListed(threadId)) continue;
      show(state, threadId, kept);
      any = true;
    }
    if (any) void lookElsewhere(state);
  });
  const poll = setInterval(() => {
    if (state.copy && [...state.owner.keys()].some((id) => queuedSendsFor(id).length > 0)) void lookElsewhere(state);
    void takeUpNotesLeft(state);
  }, POLL_MS);
  const first = state.copy;
  state.copy = null;
  openCopy(state, first);

  return () => {
    state.live = false;
    clearInterval(poll);
    stopThreads();
    stopCopy();
    stopGate();
    stopClaim();
    stopKeeper();
    state.channel?.close();
    for (const threadId of Array.from(state.claims.keys())) letClaimGo(state, threadId);
    // The page's lock goes with the last of its writes, and once the turns of the messages it took off a queue saved
    // them: until then its notes are its own (another page would queue again a message still on its way here).
    void state.serial(() => whenPageSent(state.page)).then(releasePage);
  };
}
