// The thread view's answer to a request to show a session card: the card's
// block (by its id, or with ":bookend" appended) scrolls smoothly to the
// centre and following the newest turn stops; a card not drawn yet is looked
// for once more a moment later.
import { useEffect, type MutableRefObject } from 'react';

import { listenRoduzazedEvent, SCROLL_TO_RODUZAZED_SESSION_EVENT } from '../../../../roduzazed/windowEvents';

const RETRY_MS = 80;

export function useSessionCardScroll(elements: MutableRefObject<Map<string, HTMLElement>>, stopFollowing: () => void): void {
  useEffect(() => {
    let retry: ReturnType<typeof setTimeout> | null = null;
    const stop = listenRoduzazedEvent(SCROLL_TO_RODUZAZED_SESSION_EVENT, (detail) => {
      const id = typeof detail?.messageId === 'string' ? detail.messageId : '';
      if (!id) return;
      const scroll = () => {
        const element = elements.current.get(id) ?? elements.current.get(`${id}:bookend`);
        if (!element) return false;
        stopFollowing();
        element.scrollIntoView?.({ behavior: 'smooth', block: 'center' });
        return true;
      };
      if (scroll()) return;
      if (retry) clearTimeout(retry);
      retry = setTimeout(() => {
        retry = null;
        scroll();
      }, RETRY_MS);
    });
    return () => {
      stop();
      if (retry) clearTimeout(retry);
    };
  }, [elements, stopFollowing]);
}
