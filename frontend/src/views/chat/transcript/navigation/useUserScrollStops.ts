// The user's own movement turns following off; a scroll near the bottom turns it on again.
import { useEffect } from 'react';

import type { FeedScroller, FeedScrollerInput } from './useFeedScroller';

const FOLLOW_ZONE = 72;
const STOP_KEYS = new Set(['ArrowUp', 'ArrowDown', 'PageUp', 'PageDown', 'Home', 'End', ' ']);

export function useUserScrollStops({ container, pad }: FeedScrollerInput, { follow, programmaticUntil }: FeedScroller) {
  useEffect(() => {
    const box = container.current;
    if (!box) return undefined;
    const off = () => {
      follow.current = false;
    };
    const onKey = (event: KeyboardEvent) => {
      if (STOP_KEYS.has(event.key) && !(event.target as Element | null)?.closest('textarea, input')) off();
    };
    let pending = false;
    const onScroll = () => {
      if (pending) return;
      pending = true;
      requestAnimationFrame(() => {
        pending = false;
        if (performance.now() < programmaticUntil.current) return;
        follow.current = box.scrollHeight - box.scrollTop - box.clientHeight <= FOLLOW_ZONE;
      });
    };
    box.addEventListener('wheel', off, { passive: true });
    box.addEventListener('touchmove', off, { passive: true });
    box.addEventListener('keydown', onKey);
    box.addEventListener('scroll', onScroll, { passive: true });
    return () => {
      box.removeEventListener('wheel', off);
      box.removeEventListener('touchmove', off);
      box.removeEventListener('keydown', onKey);
      box.removeEventListener('scroll', onScroll);
    };
  }, [container, pad]);
}
