// Whether a queued follow-up is still within its send-now window: the clock
// is read again when the window should have ended, and again until it has,
// so late timers on a busy page never leave the window open.
import { useEffect, useState } from 'react';

import { SEND_NOW_WINDOW_MS, withinSendNowWindow, type QueuedSend } from '../../../turn/queuedSends';

export function useSendNowWindow(queued: QueuedSend | null): boolean {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (!queued) return undefined;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const read = () => {
      const at = Date.now();
      setNow(at);
      const left = queued.queuedAt + SEND_NOW_WINDOW_MS - at;
      if (left > 0) timer = setTimeout(read, left + 1);
    };
    read();
    return () => clearTimeout(timer);
  }, [queued]);
  return withinSendNowWindow(queued, now);
}
