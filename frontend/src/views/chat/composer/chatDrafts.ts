// The unsent text of each chat's composer, kept in the page's local storage so a reload or a restart
// finds it where the user left it; sending (or clearing the box) forgets it.
import { useCallback, useEffect, useState, type Dispatch, type SetStateAction } from 'react';

const KEY_PREFIX = 'vantor.composerDraft.';

export function readChatDraft(chatId: string): string {
  if (!chatId) return '';
  try {
    return window.localStorage.getItem(KEY_PREFIX + chatId) ?? '';
  } catch {
    return '';
  }
}

export function writeChatDraft(chatId: string, text: string): void {
  if (!chatId) return;
  try {
    if (text) window.localStorage.setItem(KEY_PREFIX + chatId, text);
    else window.localStorage.removeItem(KEY_PREFIX + chatId);
  } catch {
    // A storage that refuses (full, disabled) keeps the draft for this page only.
  }
}

interface HeldDraft {
  chatId: string;
  text: string;
}

/** The composer's draft for the chat, read back when the chat (or the page) opens and kept as it changes. */
export function useChatDraft(chatId: string): [string, Dispatch<SetStateAction<string>>] {
  const [held, setHeld] = useState<HeldDraft>(() => ({ chatId, text: readChatDraft(chatId) }));
  // Another chat takes the composer: its own draft comes back.
  const current = held.chatId === chatId ? held : { chatId, text: readChatDraft(chatId) };
  if (current !== held) setHeld(current);
  useEffect(() => {
    writeChatDraft(current.chatId, current.text);
  }, [current.chatId, current.text]);
  const setDraft = useCallback<Dispatch<SetStateAction<string>>>((next) => {
    setHeld((prev) => ({ chatId: prev.chatId, text: typeof next === 'function' ? next(prev.text) : next }));
  }, []);
  return [current.text, setDraft];
}
