// YOLO for a chat taken over by Roduzazed Lite: the chat runs without
// per-edit approval while its Lite job lives, and gets back the YOLO value
// it had before once that job has left it. The memory is page-wide, so two
// composers of one chat, or a composer that was closed and opened again,
// keep one remembered value.

export interface YoloSwitchPort {
  isChatYolo(chatId: string): boolean;
  setChatYolo(chatId: string, on: boolean): unknown;
}

interface Held {
  previous: boolean;
  /** The Lite job seen live in the chat; '' until the job list has shown one. */
  seenJobId: string;
}

export interface LiteYoloKeeper {
  /** A Lite start of the chat succeeded: YOLO on, the previous value remembered (once). */
  started(threadId: string): void;
  /** What the job list says now: the chat's live Lite job id, or null. */
  observe(threadId: string, liveLiteJobId: string | null): void;
  /** The remembered value of a chat, for views and tests. */
  remembered(threadId: string): boolean | null;
}

export function createLiteYoloKeeper(yolo: YoloSwitchPort): LiteYoloKeeper {
  const held = new Map<string, Held>();
  const hold = (threadId: string, seenJobId: string) => {
    const entry = held.get(threadId);
    if (!entry) held.set(threadId, { previous: yolo.isChatYolo(threadId), seenJobId });
    else if (seenJobId && entry.seenJobId !== seenJobId) entry.seenJobId = seenJobId;
    // Only a new hold switches YOLO on: a user who turns it off during the job keeps it off.
    else return;
    if (!yolo.isChatYolo(threadId)) yolo.setChatYolo(threadId, true);
  };
  return {
    started(threadId) {
      if (threadId) hold(threadId, '');
    },
    observe(threadId, liveLiteJobId) {
      if (!threadId) return;
      const entry = held.get(threadId);
      if (liveLiteJobId) {
        // A new job in the chat: the one it replaces has left, so the old value is
        // given back before YOLO goes on again for the new one.
        if (entry?.seenJobId && entry.seenJobId !== liveLiteJobId) {
          held.delete(threadId);
          yolo.setChatYolo(threadId, entry.previous);
        }
        hold(threadId, liveLiteJobId);
        return;
      }
      // A start that the job list has not shown yet keeps its hold.
      if (!entry?.seenJobId) return;
      held.delete(threadId);
      yolo.setChatYolo(threadId, entry.previous);
    },
    remembered(threadId) {
      return held.get(threadId)?.previous ?? null;
    },
  };
}
