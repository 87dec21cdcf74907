// The desktop keeps each chat's queued messages with the chat's thread in the core's store (its
// metadata's `queuedSends`, written on every change of the queue, with the keys of every entry the
// page had seen: the core keeps beside the page's queue an entry the phone added that the page had
// not heard of yet, where a whole-queue write would drop it), so that a reload of the window,
// a page whose web process crashed and a restart of the app find them again: the folder's thread
// index lists a chat's kept queue, and the page takes it back once per chat. A queue taken back
// waits, as any other, for its chat's running turn to end, and, after a restart, for the chat's
// model settings to be ready; then its messages go out one turn after another, in order. A message
// that goes out stays kept until the chat holds it: its turn's start names its key, and the core takes
// it off the kept queue in the write that saves it to the chat, so that a reload or a crash of the
// page between the two finds it still queued, never lost and never sent twice.
import { useEffect } from 'react';

import { invokeCore, isDesktopShell } from '../core/bridge';
import { readQueueChatMessageEvent } from '../core/pageRecords.generated';
import { subscribeCore } from '../core/useCoreEvent';
import { whenGeneratingKnown } from '../lanes/generatingChats';
import { llmSettingsController } from '../llm/LlmProvider';
import { getThreadState, subscribeThreads } from '../threads/threadStore';
import { startChatTurn } from './hostTurn/chatTurnStart';
import {
  queuedPreview,
  restoreQueuedSends,
  retryRefusedQueuedSends,
  sendDueQueuedSends,
  setQueueGate,
  setQueueKeeper,
  takeKeptQueuedSend,
  type KeptQueuedSend,
} from './queuedSends';
import { canChatSend } from './turnSettings';

const LOG = '[queued-sends]';

interface Writing {
  /** A change that waits for the writes before it. */
  latest: KeptQueuedSend[] | null;
  busy: boolean;
  /** The queue of the last write sent. */
  sent: KeptQueuedSend[] | null;
  /** Writes that only added entries, sent beside the one in flight. */
  adding: Set<Promise<void>>;
}

const sameEntry = (a: KeptQueuedSend, b: KeptQueuedSend) => a === b || JSON.stringify(a) === JSON.stringify(b);

/** The queue is `sent` with entries added after it, and every entry of `sent` as it was. */
const onlyAdds = (sent: KeptQueuedSend[] | null, queue: KeptQueuedSend[]) =>
  sent !== null && queue.length > sent.length && sent.every((entry, index) => sameEntry(entry, queue[index]));

/**
 * One write at a time per chat, the latest queue last: a change made while one is written follows it. Each write
 * names the keys of every entry the chat's queue held on this page that the kept queue may still hold (the base
 * the page writes over); a key the page removed leaves the base once a write without it is kept.
 *
 * A message that leaves the queue to be sent leaves the base too: the write that follows does not remove it from
 * the kept queue, where the core keeps it until the start of its turn (which names its key) saves it to the chat.
 *
 * A change that only adds entries behind the queue last sent goes out at once, beside the write in flight: the
 * core keeps, behind a page's queue, the kept entries that the write's base does not name, so whichever of the two
 * is kept last keeps both, and a reload or a crash of the page meanwhile loses neither. A change that removes or
 * alters an entry waits for every write before it, since an older write kept after it would bring the entry back.
 */
export function queueWriter(): (threadId: string, queue: KeptQueuedSend[], sending?: string) => void {
  const writing = new Map<string, Writing>();
  const seen = new Map<string, Set<string>>();
  const write = async (threadId: string, queue: KeptQueuedSend[]) => {
    const keys = seen.get(threadId) ?? new Set<string>();
    const base = Array.from(keys);
    try {
      // No `updatedAt`: a queued message does not make the chat newer in the history.
      await invokeCore('vantor_desktop_brain_update_thread_meta', {
        args: { thread: { id: threadId, metadata: { queuedSends: queue } } },
        queuedSendsBase: base,
      });
      const written = new Set(queue.map((entry) => entry.key));
      for (const key of base) if (!written.has(key)) keys.delete(key);
    } catch (error) {
      console.warn(`${LOG} keeping the queue of ${threadId} failed:`, error);
    }
  };
  const release = (threadId: string, slot: Writing) => {
    if (!slot.busy && slot.adding.size === 0 && writing.get(threadId) === slot) writing.delete(threadId);
  };
  const flush = async (threadId: string, slot: Writing) => {
    slot.busy = true;
    while (slot.latest) {
      if (slot.adding.size > 0) {
        await Promise.all(slot.adding);
        continue;
      }
      const queue = slot.latest;
      slot.latest = null;
      slot.sent = queue;
      await write(threadId, queue);
    }
    slot.busy = false;
    release(threadId, slot);
  };
  return (threadId, queue, sending) => {
    const keys = seen.get(threadId) ?? new Set<string>();
    seen.set(threadId, keys);
    for (const entry of queue) if (entry.key) keys.add(entry.key);
    // The message sent now is no longer this page's to remove: it stays kept, in its place, until the
    // turn that sends it saves it to the chat and takes it off the kept queue in the same write.
    if (sending) keys.delete(sending);
    const slot = writing.get(threadId) ?? { latest: null, busy: false, sent: null, adding: new Set() };
    writing.set(threadId, slot);
    if ((slot.busy || slot.adding.size > 0) && slot.latest === null && onlyAdds(slot.sent, queue)) {
      slot.sent = queue;
      const sending: Promise<void> = write(threadId, queue).finally(() => {
        slot.adding.delete(sending);
        release(threadId, slot);
      });
      slot.adding.add(sending);
      return;
    }
    slot.latest = queue;
    if (!slot.busy) void flush(threadId, slot);
  };
}

const text = (value: unknown) => (typeof value === 'string' ? value.trim() : '');
const strings = (value: unknown) => (Array.isArray(value) ? value.filter((item): item is string => typeof item === 'string') : []);

/** The send of a message taken back: the composer's own start of a turn, naming the message's key; a refusal rejects. */
function sendOf(threadId: string, kept: KeptQueuedSend): () => Promise<void> {
  const { options } = kept;
  return () =>
    startChatTurn({
      chatId: threadId,
      text: kept.content,
      images: kept.images,
      modelContent: text(options.modelContent) || undefined,
      workspaceRoot: text(options.workspaceRoot) || undefined,
      attachedPaths: strings(options.attachedPaths),
      queuedKey: kept.key,
    }).catch((error) => {
      console.warn(`${LOG} a kept message failed to start its turn:`, (error as Error)?.message ?? error);
      throw error;
    });
}

/** Takes back the kept queues the thread records list, once per chat on this page. */
function restorer(): () => void {
  const seen = new Set<string>();
  return () => {
    const state = getThreadState();
    for (const thread of state.threads) {
      const id = text(thread.id);
      if (!id || seen.has(id)) continue;
      seen.add(id);
      const kept = (thread as Record<string, unknown>).queuedSends;
      if (Array.isArray(kept) && kept.length > 0) restoreQueuedSends(id, kept, sendOf);
    }
  };
}

/** The core's event that hands this window a message sent from elsewhere (the phone) while its chat's turn runs. */
export const QUEUE_CHAT_MESSAGE_EVENT = 'vantor://queue-chat-message';

/** Queues a message sent from elsewhere behind the chat's running turn, as the composer queues one typed here. */
export function queueMessageFromElsewhere(payload: unknown): void {
  const queued = readQueueChatMessageEvent(payload);
  if (!queued) return;
  const threadId = queued.threadId.trim();
  if (!threadId || !queuedPreview(queued.text.trim(), 0)) return;
  // The core kept the message with the chat before it said so: the page takes that entry, which a
  // reload of the page takes back from the chat's kept queue under the same key.
  takeKeptQueuedSend(threadId, queued.entry, sendOf);
}

/** Keeps the queues while the page lives; gives the remover. */
export function keepQueuedSends(): () => void {
  if (!isDesktopShell()) return () => {};
  let live = true;
  const stopKeeping = setQueueKeeper(queueWriter());
  const stopGate = setQueueGate((threadId) => canChatSend(threadId));
  // New settings may be what a refused message waited for.
  const stopSettings = llmSettingsController().store.subscribe(() => retryRefusedQueuedSends());
  const stopElsewhere = subscribeCore('window', QUEUE_CHAT_MESSAGE_EVENT, ({ payload }) => queueMessageFromElsewhere(payload));
  let stopThreads = () => {};
  // Before the core has said which chats generate, a chat whose turn still runs would look idle.
  void whenGeneratingKnown().then(() => {
    if (!live) return;
    const restore = restorer();
    stopThreads = subscribeThreads(restore);
    restore();
    sendDueQueuedSends();
  });
  return () => {
    live = false;
    stopThreads();
    stopElsewhere();
    stopSettings();
    stopGate();
    stopKeeping();
  };
}

/** Mounted once in the desktop window. */
export function QueuedSendsKeeper() {
  useEffect(() => keepQueuedSends(), []);
  return null;
}
