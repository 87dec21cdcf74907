// Which face of the snippets panel shows: folded to its card or expanded, the
// list, the form for a new snippet or a snippet's detail (read or edit), the
// delete question and the row menu; the fold animation, and the window events
// that open the panel or say the stash changed.
import { useCallback, useEffect, useRef, useState } from 'react';

import { EXPAND_SNIPPETS, OPEN_SNIPPETS_PANEL, SNIPPETS_REVISION } from '../../../snippets/snippetCommands';

export const CLOSING_MS = 170;

export interface SnippetMenuState {
  x: number;
  y: number;
  id: string;
}

export function useSnippetsPanelView() {
  const [expanded, setExpanded] = useState(false);
  const [closing, setClosing] = useState(false);
  const [creating, setCreating] = useState(false);
  const [editing, setEditing] = useState(false);
  const [detailOpen, setDetailOpen] = useState(false);
  const [adding, setAdding] = useState(false);
  const [added, setAdded] = useState(false);
  const [confirmOpen, setConfirmOpen] = useState(false);
  const [menu, setMenu] = useState<SnippetMenuState | null>(null);
  const [revision, setRevision] = useState(0);
  const closingTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  // Each opening reads the stash again: what was stashed meanwhile (by the agent, another window) shows.
  useEffect(() => {
    if (expanded) setRevision((r) => r + 1);
  }, [expanded]);

  useEffect(() => {
    const onRevision = () => setRevision((r) => r + 1);
    const onOpen = () => {
      if (closingTimer.current) clearTimeout(closingTimer.current);
      closingTimer.current = null;
      setClosing(false);
      setExpanded(true);
      setCreating(false);
      setDetailOpen(false);
    };
    window.addEventListener(SNIPPETS_REVISION, onRevision);
    window.addEventListener(EXPAND_SNIPPETS, onOpen);
    window.addEventListener(OPEN_SNIPPETS_PANEL, onOpen);
    return () => {
      window.removeEventListener(SNIPPETS_REVISION, onRevision);
      window.removeEventListener(EXPAND_SNIPPETS, onOpen);
      window.removeEventListener(OPEN_SNIPPETS_PANEL, onOpen);
    };
  }, []);

  const fold = useCallback(() => {
    if (!expanded || closing) return;
    setClosing(true);
    closingTimer.current = setTimeout(() => {
      closingTimer.current = null;
      setClosing(false);
      setExpanded(false);
      setCreating(false);
      setEditing(false);
      setAdding(false);
      setAdded(false);
      setDetailOpen(false);
      setConfirmOpen(false);
      setMenu(null);
    }, CLOSING_MS);
  }, [expanded, closing]);

  return {
    expanded,
    setExpanded,
    closing,
    setClosing,
    creating,
    setCreating,
    editing,
    setEditing,
    detailOpen,
    setDetailOpen,
    adding,
    setAdding,
    added,
    setAdded,
    confirmOpen,
    setConfirmOpen,
    menu,
    setMenu,
    revision,
    fold,
  };
}

export type SnippetsPanelView = ReturnType<typeof useSnippetsPanelView>;
