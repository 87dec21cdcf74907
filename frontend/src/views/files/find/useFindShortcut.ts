// Project find's keys: Ctrl/Cmd+F and the tree's find button open it (or
// focus its field when it is open), Escape closes it.
import { useEffect, type MutableRefObject } from 'react';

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
