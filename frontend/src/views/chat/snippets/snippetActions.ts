// What the snippets panel does to the stash: copy a snippet, delete it, add
// a new one (then fold the panel), save an edit and switch agent access; the
// panel's list follows each answer of the core.
import type { Dispatch, SetStateAction } from 'react';

import {
  archiveSnippet,
  setSnippetAgentVisible,
  signalSnippetsRevision,
  stashSnippet,
  updateSnippetText,
  type Snippet,
} from '../../../snippets/snippetCommands';
import { withNewSnippet } from '../../../snippets/snippetText';
import { copyText } from '../../common/clipboard';
import type { SnippetDraft } from './SnippetCreateView';
import type { SnippetEditDraft } from './SnippetDetailView';
import { CLOSING_MS, type SnippetsPanelView } from './useSnippetsPanelView';

/** How long "Added" shows before the panel folds. */
export const FOLD_AFTER_ADD_MS = 700;
const COPIED_MS = 1100;

export interface SnippetActionsInput {
  view: SnippetsPanelView;
  selected: Snippet | null | undefined;
  setList: Dispatch<SetStateAction<Snippet[]>>;
  setSelectedId: Dispatch<SetStateAction<string | null>>;
  setQuery: Dispatch<SetStateAction<string>>;
  compose: SnippetDraft;
  setCompose: Dispatch<SetStateAction<SnippetDraft>>;
  edit: SnippetEditDraft;
  setCopiedId: Dispatch<SetStateAction<string | null>>;
  activeThreadId: string;
  onAdded?: (snippet: Snippet) => void;
  later: (fn: () => void, ms: number) => unknown;
}

export function snippetActions(input: SnippetActionsInput) {
  const { view, selected, setList, setSelectedId, setQuery, compose, setCompose, edit, setCopiedId, activeThreadId, onAdded, later } = input;
  const { dispatch } = view;
  const { adding } = view.face;

  const copy = (snippet: Snippet) => {
    void copyText(snippet.content).then(() => {
      setCopiedId(snippet.id);
      later(() => setCopiedId((id) => (id === snippet.id ? null : id)), COPIED_MS);
    });
  };

  const remove = async (snippet: Snippet) => {
    try {
      await archiveSnippet(snippet.id);
    } catch {
      return;
    }
    signalSnippetsRevision();
    setList((l) => l.filter((s) => s.id !== snippet.id));
    const wasShown = selected?.id === snippet.id;
    if (wasShown) setSelectedId(null);
    dispatch({ type: 'deleted', wasShown });
  };

  const add = async () => {
    const content = compose.content.trim();
    if (!content || adding) return;
    dispatch({ type: 'addStarted' });
    let snippet: Snippet;
    try {
      snippet = await stashSnippet({ content, note: compose.title, conversationId: activeThreadId || null, sourceRole: 'user', agentVisible: compose.agent });
    } catch {
      dispatch({ type: 'addFailed' });
      return;
    }
    setList((l) => withNewSnippet(l, snippet));
    setSelectedId(snippet.id);
    setQuery('');
    dispatch({ type: 'addDone' });
    onAdded?.(snippet);
    later(() => {
      setCompose({ content: '', title: '', agent: true });
      dispatch({ type: 'foldAfterAdd' });
      later(() => dispatch({ type: 'foldedAfterAdd' }), CLOSING_MS);
    }, FOLD_AFTER_ADD_MS);
  };

  const saveEdit = async () => {
    if (!selected || !edit.content.trim()) return;
    const { content, title } = edit;
    await updateSnippetText(selected.id, content, title).catch(() => null);
    setList((l) => l.map((s) => (s.id === selected.id ? { ...s, content, note: title } : s)));
    dispatch({ type: 'stopEdit' });
  };

  const toggleAgent = async (snippet: Snippet, next: boolean) => {
    try {
      const answer = await setSnippetAgentVisible(snippet.id, next);
      setList((l) => l.map((s) => (s.id === snippet.id ? { ...s, ...answer } : s)));
    } catch {
      // The list stays as it was.
    }
  };

  const openCreate = () => dispatch({ type: 'openCreate' });

  return { copy, remove, add, saveEdit, toggleAgent, openCreate };
}
