// Which face of the snippets panel shows, as one state value: folded to its
// card or expanded (and folding), the list, the form for a new snippet (and
// its add under way or just done), a snippet's detail (read or edit), the
// delete question and the row menu; and the revision that makes the list read
// the stash again. Each step of the panel is one action.
import type { PanelLayer } from '../../../snippets/snippetText';

export interface SnippetMenuState {
  x: number;
  y: number;
  id: string;
}

export interface SnippetsFace {
  expanded: boolean;
  closing: boolean;
  creating: boolean;
  editing: boolean;
  detailOpen: boolean;
  adding: boolean;
  added: boolean;
  confirmOpen: boolean;
  menu: SnippetMenuState | null;
  revision: number;
}

export type SnippetsFaceAction =
  /** The folded card was pressed. */
  | { type: 'expand' }
  /** A window event opened the panel: its list, whatever it showed before. */
  | { type: 'open' }
  /** The stash changed, or the panel opened: the list is read again. */
  | { type: 'revise' }
  /** The form for a new snippet, from the card or the list. */
  | { type: 'openCreate' }
  | { type: 'closeCreate' }
  /** A snippet's detail, to read (`edit` false) or to edit. */
  | { type: 'openDetail'; edit: boolean }
  | { type: 'closeDetail' }
  | { type: 'startEdit' }
  | { type: 'stopEdit' }
  | { type: 'askDelete' }
  | { type: 'cancelDelete' }
  /** A snippet was deleted; its detail closes when it was the one shown. */
  | { type: 'deleted'; wasShown: boolean }
  | { type: 'addStarted' }
  | { type: 'addFailed' }
  | { type: 'addDone' }
  /** A while after an add the form goes and the panel folds from its list. */
  | { type: 'foldAfterAdd' }
  | { type: 'foldStarted' }
  /** The fold after an add has ended. */
  | { type: 'foldedAfterAdd' }
  /** The fold has ended: every face is closed. */
  | { type: 'folded' }
  | { type: 'menu'; menu: SnippetMenuState | null }
  /** Escape stepped back from a face (folding is the caller's, with its animation). */
  | { type: 'stepBack'; from: Exclude<PanelLayer, 'fold'> };

export const FOLDED_FACE: SnippetsFace = Object.freeze({
  expanded: false,
  closing: false,
  creating: false,
  editing: false,
  detailOpen: false,
  adding: false,
  added: false,
  confirmOpen: false,
  menu: null,
  revision: 0,
});

/** Only the changed flags replace the state; a step that changes nothing keeps the same value. */
function withFlags(face: SnippetsFace, flags: Partial<SnippetsFace>): SnippetsFace {
  for (const key of Object.keys(flags) as (keyof SnippetsFace)[]) if (face[key] !== flags[key]) return { ...face, ...flags };
  return face;
}

export function snippetsFaceReducer(face: SnippetsFace, action: SnippetsFaceAction): SnippetsFace {
  switch (action.type) {
    case 'expand':
      return withFlags(face, { expanded: true });
    case 'open':
      return withFlags(face, { closing: false, expanded: true, creating: false, detailOpen: false });
    case 'revise':
      return { ...face, revision: face.revision + 1 };
    case 'openCreate':
      return withFlags(face, { expanded: true, closing: false, creating: true, detailOpen: false });
    case 'closeCreate':
      return withFlags(face, { creating: false });
    case 'openDetail':
      return withFlags(face, { detailOpen: true, editing: action.edit });
    case 'closeDetail':
      return withFlags(face, { detailOpen: false, editing: false });
    case 'startEdit':
      return withFlags(face, { editing: true });
    case 'stopEdit':
      return withFlags(face, { editing: false });
    case 'askDelete':
      return withFlags(face, { confirmOpen: true });
    case 'cancelDelete':
      return withFlags(face, { confirmOpen: false });
    case 'deleted':
      return withFlags(face, action.wasShown ? { detailOpen: false, editing: false, confirmOpen: false } : { confirmOpen: false });
    case 'addStarted':
      return withFlags(face, { adding: true });
    case 'addFailed':
      return withFlags(face, { adding: false });
    case 'addDone':
      return withFlags(face, { adding: false, added: true });
    case 'foldAfterAdd':
      return withFlags(face, { added: false, creating: false, detailOpen: false, expanded: true, closing: true });
    case 'foldStarted':
      return withFlags(face, { closing: true });
    case 'foldedAfterAdd':
      return withFlags(face, { closing: false, expanded: false });
    case 'folded':
      return withFlags(face, { ...FOLDED_FACE, revision: face.revision });
    case 'menu':
      return face.menu === action.menu ? face : { ...face, menu: action.menu };
    case 'stepBack':
      if (action.from === 'create') return withFlags(face, { creating: false });
      if (action.from === 'confirm') return withFlags(face, { confirmOpen: false });
      if (action.from === 'detail') return withFlags(face, { detailOpen: false });
      return withFlags(face, { editing: false });
  }
}
