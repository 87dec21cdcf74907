// Project find's query as the lanes search it: settled after the typing.
import { useEffect } from 'react';

import { FIND_DEBOUNCE_MS } from './findLanes';

/** The query settles 150 ms after the last keystroke; clearing it applies at once. */
export function useSettledQuery(query: string, setSettled: (settled: string) => void): void {
  useEffect(() => {
    if (query.trim() === '') {
      setSettled('');
      return undefined;
    }
    const timer = window.setTimeout(() => setSettled(query), FIND_DEBOUNCE_MS);
    return () => window.clearTimeout(timer);
  }, [query]);
}
