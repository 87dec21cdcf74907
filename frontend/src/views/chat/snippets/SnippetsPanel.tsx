// The snippets panel at the edge of a composer: a small card that expands
// into the list of stashed snippets, the form for a new one and a snippet's
// detail (read, edit, delete, agent access).
import { useEffect, useRef, useState } from 'react';

import { isDesktopShell } from '../../../core/bridge';
import type { Snippet } from '../../../snippets/snippetCommands';
import { detailHeading, selectedSnippet } from '../../../snippets/snippetText';
import { ChatMenu } from '../ChatMenu';
import { snippetActions } from './snippetActions';
import { SnippetCreateView } from './SnippetCreateView';
import { SnippetDetailView } from './SnippetDetailView';
import { SnippetListView } from './SnippetListView';
import { SnippetsCard } from './SnippetsCard';
import { useLaterTimers } from './useLaterTimers';
import { useSnippetSearch } from './useSnippetSearch';
import { useSnippetsPanelKeys } from './useSnippetsPanelKeys';
import { useSnippetsPanelView } from './useSnippetsPanelView';

export function SnippetsPanel({ activeThreadId, onAdded }: { activeThreadId: string; onAdded?: (snippet: Snippet) => void }) {
  const enabled = isDesktopShell();
  const view = useSnippetsPanelView();
  const { face, dispatch, fold } = view;
  const { expanded, closing, creating, editing, detailOpen, adding, added, confirmOpen, menu } = face;
  const { list, setList, query, setQuery, selectedId, setSelectedId, loading } = useSnippetSearch(enabled, face.revision);
  const [compose, setCompose] = useState({ content: '', title: '', agent: true });
  const [edit, setEdit] = useState({ content: '', title: '' });
  const [copiedId, setCopiedId] = useState<string | null>(null);
  const panelRef = useRef<HTMLDivElement | null>(null);
  const contentRef = useRef<HTMLDivElement | null>(null);
  const later = useLaterTimers();

  const selected = selectedSnippet(list, selectedId);
  const busy = adding || added;

  // Escape, a press outside, and Ctrl+A inside the detail view.
  useSnippetsPanelKeys(view, busy, panelRef, contentRef);

  useEffect(() => {
    if (detailOpen && !editing) contentRef.current?.focus();
  }, [detailOpen, editing, selected?.id]);

  if (!enabled) return null;

  const { copy, remove, add, saveEdit, toggleAgent, openCreate } = snippetActions({
    view,
    selected,
    setList,
    setSelectedId,
    setQuery,
    compose,
    setCompose,
    edit,
    setCopiedId,
    activeThreadId,
    onAdded,
    later,
  });

  if (!expanded) {
    return (
      <div className="snippets-edge" ref={panelRef}>
        <SnippetsCard onExpand={() => dispatch({ type: 'expand' })} onCreate={openCreate} />
      </div>
    );
  }

  const dialogLabel = creating ? 'New snippet' : detailOpen && selected ? detailHeading(selected) || 'Snippet' : 'Snippets';
  const startEdit = (snippet: Snippet) => {
    setEdit({ content: snippet.content, title: snippet.note });
    dispatch({ type: 'startEdit' });
  };

  return (
    <div className="snippets-edge" ref={panelRef}>
      <div className="snippets-panel" role="dialog" aria-label={dialogLabel} data-closing={closing ? 'true' : 'false'}>
        {creating ? (
          <SnippetCreateView compose={compose} setCompose={setCompose} busy={busy} adding={adding} added={added} onBack={() => dispatch({ type: 'closeCreate' })} onAdd={() => void add()} />
        ) : detailOpen && selected ? (
          <SnippetDetailView
            selected={selected}
            editing={editing}
            confirmOpen={confirmOpen}
            edit={edit}
            setEdit={setEdit}
            copied={copiedId === selected.id}
            contentRef={contentRef}
            onBack={() => dispatch({ type: 'closeDetail' })}
            onAskDelete={() => dispatch({ type: 'askDelete' })}
            onFold={fold}
            onDelete={() => void remove(selected)}
            onCancelDelete={() => dispatch({ type: 'cancelDelete' })}
            onToggleAgent={(next) => void toggleAgent(selected, next)}
            onSave={() => void saveEdit()}
            onCopy={() => copy(selected)}
            onEdit={() => startEdit(selected)}
          />
        ) : (
          <SnippetListView
            list={list}
            loading={loading}
            query={query}
            setQuery={setQuery}
            copiedId={copiedId}
            onCreate={openCreate}
            onFold={fold}
            onOpen={(snippet) => {
              setSelectedId(snippet.id);
              dispatch({ type: 'openDetail', edit: false });
            }}
            onMenu={(event, snippet) => dispatch({ type: 'menu', menu: { x: event.clientX, y: event.clientY, id: snippet.id } })}
            onCopy={copy}
          />
        )}
      </div>
      {menu && (
        <ChatMenu
          x={menu.x}
          y={menu.y}
          label="Snippet actions"
          onClose={() => dispatch({ type: 'menu', menu: null })}
          items={menuItems(list, menu.id, {
            copy,
            remove: (snippet) => void remove(snippet),
            edit: (snippet) => {
              setSelectedId(snippet.id);
              setEdit({ content: snippet.content, title: snippet.note });
              dispatch({ type: 'openDetail', edit: true });
            },
          })}
        />
      )}
    </div>
  );
}

/** The row menu of a snippet: copy, edit, delete (none when the snippet is gone). */
function menuItems(list: Snippet[], id: string, act: { copy: (snippet: Snippet) => void; remove: (snippet: Snippet) => void; edit: (snippet: Snippet) => void }) {
  const snippet = list.find((s) => s.id === id);
  if (!snippet) return [];
  return [
    { label: 'Copy', action: () => act.copy(snippet) },
    { label: 'Edit', action: () => act.edit(snippet) },
    { label: 'Delete', danger: true, action: () => act.remove(snippet) },
  ];
}
