// Whether a queued follow-up is still within its send-now window: the clock
// is read four times a second for the first two seconds after it was queued.
import { useEffect, useState } from 'react';

import { withinSendNowWindow, type QueuedSend } from '../../../turn/queuedSends';

export function useSendNowWindow(queued: QueuedSend | null): boolean {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (!queued) return undefined;
    setNow(Date.now());
    const timer = setInterval(() => setNow(Date.now()), 250);
    const stop = setTimeout(() => clearInterval(timer), 2100);
    return () => {
      clearInterval(timer);
      clearTimeout(stop);
    };
  }, [queued]);
  return withinSendNowWindow(queued, now);
}
