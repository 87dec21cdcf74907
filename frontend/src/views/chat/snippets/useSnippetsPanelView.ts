// The snippets panel's face (one state value, stepped by `snippetsFaceReducer`),
// the fold animation, and the window events that open the panel or say the
// stash changed.
import { useCallback, useEffect, useReducer, useRef, type Dispatch } from 'react';

import { EXPAND_SNIPPETS, OPEN_SNIPPETS_PANEL, SNIPPETS_REVISION } from '../../../snippets/snippetCommands';
import { FOLDED_FACE, snippetsFaceReducer, type SnippetsFace, type SnippetsFaceAction } from './snippetsFace';

export type { SnippetMenuState } from './snippetsFace';

export const CLOSING_MS = 170;

export interface SnippetsPanelView {
  face: SnippetsFace;
  dispatch: Dispatch<SnippetsFaceAction>;
  /** Folds the expanded panel after its closing animation. */
  fold: () => void;
}

export function useSnippetsPanelView(): SnippetsPanelView {
  const [face, dispatch] = useReducer(snippetsFaceReducer, FOLDED_FACE);
  const closingTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const { expanded, closing } = face;

  // Each opening reads the stash again: what was stashed meanwhile (by the agent, another window) shows.
  useEffect(() => {
    if (expanded) dispatch({ type: 'revise' });
  }, [expanded]);

  useEffect(() => {
    const onRevision = () => dispatch({ type: 'revise' });
    const onOpen = () => {
      if (closingTimer.current) clearTimeout(closingTimer.current);
      closingTimer.current = null;
      dispatch({ type: 'open' });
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
    dispatch({ type: 'foldStarted' });
    closingTimer.current = setTimeout(() => {
      closingTimer.current = null;
      dispatch({ type: 'folded' });
    }, CLOSING_MS);
  }, [expanded, closing]);

  return { face, dispatch, fold };
}
