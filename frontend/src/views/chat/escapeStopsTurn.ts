// Escape on the page (nothing focused, no dialog or menu open) stops the desk chat's running turn,
// as Escape in a composer stops its own chat's turn.
import { useEffect } from 'react';

import { isChatGenerating } from '../../lanes/generatingChats';
import { useChatTurnActions } from '../../turn/chatRuntime';

/** Something open that Escape belongs to: a dialog, a menu, a sheet. */
const ESCAPE_OWNERS = '[aria-modal="true"], [role="menu"], [role="dialog"], .context-menu';

/** Whether an Escape aimed at `target` is the page's: focus on nothing and nothing open that takes it. */
export function escapeIsThePages(target: EventTarget | null, doc: Document = document): boolean {
  if (target && target !== doc.body && target !== doc.documentElement && target !== doc) return false;
  return doc.querySelector(ESCAPE_OWNERS) === null;
}

export function useEscapeStopsTurn(chatId: string): void {
  const runtime = useChatTurnActions();
  useEffect(() => {
    if (!chatId) return undefined;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || event.defaultPrevented || event.repeat) return;
      if (!isChatGenerating(chatId) || !escapeIsThePages(event.target)) return;
      event.preventDefault();
      void runtime.stopGenerating(chatId);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [chatId, runtime]);
}
