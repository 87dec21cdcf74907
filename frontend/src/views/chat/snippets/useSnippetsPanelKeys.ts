// The keys and presses of an expanded snippets panel: Escape steps back one
// face (or folds the panel), a press outside folds it, and Ctrl+A in a
// snippet's detail selects its text only.
import { useEffect, type RefObject } from 'react';

import { escapeTarget } from '../../../snippets/snippetText';
import type { SnippetsPanelView } from './useSnippetsPanelView';

export function useSnippetsPanelKeys(
  view: SnippetsPanelView,
  busy: boolean,
  panelRef: RefObject<HTMLDivElement | null>,
  contentRef: RefObject<HTMLDivElement | null>,
): void {
  const { face, dispatch, fold } = view;
  const { expanded, creating, confirmOpen, editing, detailOpen } = face;
  useEffect(() => {
    if (!expanded) return undefined;
    const onKey = (event: KeyboardEvent) => {
      if (busy) return;
      if (event.key === 'Escape') {
        event.preventDefault();
        const target = escapeTarget({ creating, confirmOpen, editing, detailOpen });
        if (target === 'fold') fold();
        else dispatch({ type: 'stepBack', from: target });
        return;
      }
      if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === 'a' && detailOpen && !editing) {
        if (!panelRef.current?.contains(document.activeElement) || !contentRef.current) return;
        event.preventDefault();
        const range = document.createRange();
        range.selectNodeContents(contentRef.current);
        const selection = window.getSelection();
        selection?.removeAllRanges();
        selection?.addRange(range);
      }
    };
    const onPress = (event: MouseEvent) => {
      if (busy) return;
      const target = event.target as Element | null;
      if (panelRef.current?.contains(target) || target?.closest?.('.chat-menu')) return;
      fold();
    };
    document.addEventListener('keydown', onKey);
    document.addEventListener('mousedown', onPress);
    return () => {
      document.removeEventListener('keydown', onKey);
      document.removeEventListener('mousedown', onPress);
    };
  }, [expanded, busy, creating, confirmOpen, editing, detailOpen, fold]);
}
