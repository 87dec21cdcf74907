// How the Extensions sheet goes away: Escape steps back from its form to the
// list, or closes it from the list; a press outside closes it. Nothing while
// a server is connecting.
import { useEffect, type RefObject } from 'react';

export function useSheetDismiss(sheetRef: RefObject<HTMLElement>, view: 'list' | 'add', connecting: boolean, close: () => void, backToList: () => void): void {
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || connecting) return;
      if (view === 'add') backToList();
      else close();
    };
    const onPress = (event: MouseEvent) => {
      if (sheetRef.current && !sheetRef.current.contains(event.target as Node)) close();
    };
    document.addEventListener('keydown', onKey);
    document.addEventListener('mousedown', onPress);
    return () => {
      document.removeEventListener('keydown', onKey);
      document.removeEventListener('mousedown', onPress);
    };
  }, [view, connecting, close]);
}
