// Timeouts a view starts and forgets: all cleared when the view goes away.
import { useEffect, useRef } from 'react';

export function useLaterTimers(): (fn: () => void, ms: number) => ReturnType<typeof setTimeout> {
  const timers = useRef<ReturnType<typeof setTimeout>[]>([]);
  const later = (fn: () => void, ms: number) => {
    const id = setTimeout(fn, ms);
    timers.current.push(id);
    return id;
  };
  useEffect(() => () => timers.current.forEach(clearTimeout), []);
  return later;
}
