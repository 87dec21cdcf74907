// Project find's keys and query: Ctrl/Cmd+F and the tree's find button open
// it (or focus its field when it is open), Escape closes it; the query the
// lanes search settles after the typing.
import { useEffect, type MutableRefObject } from 'react';

import { FIND_DEBOUNCE_MS } from './findLanes';

export function useFindShortcut(
  canOpen: MutableRefObject<boolean>,
  openRef: MutableRefObject<boolean>,
  input: MutableRefObject<HTMLInputElement | null>,
  reset: () => void,
  setOpen: (open: boolean) => void,
): void {
  useEffect(() => {
    const show = () => {
      if (!canOpen.current) return;
      if (openRef.current) {
        input.current?.focus();
        input.current?.select();
        return;
      }
      reset();
      setOpen(true);
      requestAnimationFrame(() => input.current?.focus());
    };
    const onKey = (event: KeyboardEvent) => {
      if ((event.ctrlKey || event.metaKey) && !event.altKey && !event.shiftKey && event.key.toLowerCase() === 'f') {
        if (!canOpen.current) return;
        event.preventDefault();
        event.stopPropagation();
        show();
      } else if (event.key === 'Escape' && openRef.current) {
        event.preventDefault();
        event.stopPropagation();
        setOpen(false);
        reset();
      }
    };
    window.addEventListener('keydown', onKey, true);
    window.addEventListener('vantor:project-find-open', show);
    return () => {
      window.removeEventListener('keydown', onKey, true);
      window.removeEventListener('vantor:project-find-open', show);
    };
  }, []);
}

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
