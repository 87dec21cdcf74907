// The YOLO switch: whether edit approvals are answered automatically, globally and per chat. In
// memory only: every page load starts with everything off. A chat is YOLO only when it was switched
// on itself (by the person's chip, or by a job for its own coding chats): a chat met for the first
// time starts SAFE whatever the page's flag or another chat says, so a new chat, or the desk of a
// folder opened after a job, never approves edits on its own.
import { createHookSlot, createListenerSet } from '../core/listeners';

/** Answers a chat's waiting approvals for YOLO mode; set by the approval gate store. */
export type YoloApprover = (chatId: string) => void;

export interface YoloSwitch {
  isChatYolo(chatId?: string): boolean;
  setChatYolo(chatId: string, on: boolean): boolean;
  setYoloAll(on: boolean): void;
  registerChats(chatIds: unknown[]): void;
  subscribe(listener: unknown): () => void;
  setApprover(approver: YoloApprover | null): () => void;
}

export function createYoloSwitch(): YoloSwitch {
  let global = false;
  const chats = new Map<string, boolean>();
  const listeners = createListenerSet();
  const tell = listeners.tell;
  const approver = createHookSlot<YoloApprover>();
  const self: YoloSwitch = {
    isChatYolo(chatId = '') {
      const id = chatId.trim();
      if (!id) return global;
      return chats.get(id) ?? false;
    },
    setChatYolo(chatId, on) {
      const id = (chatId ?? '').trim();
      if (!id) {
        self.setYoloAll(on);
        return on;
      }
      chats.set(id, on);
      if (on) {
        try {
          approver.get()?.(id);
        } catch (error) {
          console.warn('[yolo] Failed to approve waiting edits:', error);
        }
      }
      tell();
      return on;
    },
    setYoloAll(on) {
      global = on;
      tell();
    },
    registerChats(chatIds) {
      for (const raw of Array.isArray(chatIds) ? chatIds : []) {
        const id = typeof raw === 'string' ? raw.trim() : '';
        if (id && !chats.has(id)) chats.set(id, false);
      }
    },
    subscribe: listeners.subscribe,
    setApprover: approver.set,
  };
  return self;
}

export const yoloSwitch = createYoloSwitch();
export const isChatYolo = (chatId = '') => yoloSwitch.isChatYolo(chatId);
export const setChatYolo = (chatId: string, on: boolean) => yoloSwitch.setChatYolo(chatId, on);
export const setYoloAll = (on: boolean) => yoloSwitch.setYoloAll(on);
