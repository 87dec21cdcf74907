// The snippets panel at the edge of a composer: a small card that expands
// into the list of stashed snippets, the form for a new one and a snippet's
// detail (read, edit, delete, agent access).
import { Suspense, useCallback, useEffect, useRef, useState, type MouseEvent as ReactMouseEvent } from 'react';
import { lazyPart } from '../../../core/lazyPart';

import { isDesktopShell } from '../../../core/bridge';
import {
  archiveSnippet,
  EXPAND_SNIPPETS,
  OPEN_SNIPPETS_PANEL,
  searchSnippets,
  setSnippetAgentVisible,
  signalSnippetsRevision,
  SNIPPETS_REVISION,
  stashSnippet,
  updateSnippetText,
  type Snippet,
} from '../../../snippets/snippetCommands';
import { detailHeading, emptyListTexts, escapeTarget, rowPreview, rowTitle, searchDelay, selectedSnippet, withNewSnippet } from '../../../snippets/snippetText';
import { copyText } from '../../common/clipboard';
import { SearchField } from '../../common/SearchField';
import { ChatMenu } from '../ChatMenu';

const SnippetMarkdown = lazyPart(() => import('./SnippetMarkdown'));

const CLOSING_MS = 170;
const FOLD_AFTER_ADD_MS = 700;
const COPIED_MS = 1100;

function AgentSwitch({ on, onChange }: { on: boolean; onChange: (next: boolean) => void }) {
  return (
    <button type="button" role="switch" aria-checked={on} className="snippet-switch" data-on={on ? 'true' : 'false'} onClick={() => onChange(!on)}>
      <span className="snippet-switch-knob" aria-hidden="true" />
      <span>{on ? 'Agent can access' : 'Hidden from agent'}</span>
    </button>
  );
}

export function SnippetsPanel({ activeThreadId, onAdded }: { activeThreadId: string; onAdded?: (snippet: Snippet) => void }) {
  const enabled = isDesktopShell();
  const [list, setList] = useState<Snippet[]>([]);
  const [query, setQuery] = useState('');
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [expanded, setExpanded] = useState(false);
  const [closing, setClosing] = useState(false);
  const [loading, setLoading] = useState(false);
  const [creating, setCreating] = useState(false);
  const [editing, setEditing] = useState(false);
  const [detailOpen, setDetailOpen] = useState(false);
  const [adding, setAdding] = useState(false);
  const [added, setAdded] = useState(false);
  const [confirmOpen, setConfirmOpen] = useState(false);
  const [compose, setCompose] = useState({ content: '', title: '', agent: true });
  const [edit, setEdit] = useState({ content: '', title: '' });
  const [copiedId, setCopiedId] = useState<string | null>(null);
  const [menu, setMenu] = useState<{ x: number; y: number; id: string } | null>(null);
  const [revision, setRevision] = useState(0);
  const panelRef = useRef<HTMLDivElement | null>(null);
  const contentRef = useRef<HTMLDivElement | null>(null);
  const timers = useRef<ReturnType<typeof setTimeout>[]>([]);
  const closingTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const later = (fn: () => void, ms: number) => {
    const id = setTimeout(fn, ms);
    timers.current.push(id);
    return id;
  };
  useEffect(() => () => timers.current.forEach(clearTimeout), []);

  // Search on every change of the text or the revision.
  useEffect(() => {
    if (!enabled) return undefined;
    let live = true;
    const run = () => {
      setLoading(true);
      searchSnippets(query).then(
        (found) => {
          if (!live) return;
          setList(found);
          setSelectedId((id) => (id && found.some((s) => s.id === id) ? id : null));
          setLoading(false);
        },
        () => {
          if (!live) return;
          setList([]);
          setLoading(false);
        },
      );
    };
    const wait = searchDelay(query);
    const timer = wait > 0 ? setTimeout(run, wait) : null;
    if (!timer) run();
    return () => {
      live = false;
      if (timer) clearTimeout(timer);
    };
  }, [enabled, query, revision]);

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

  const selected = selectedSnippet(list, selectedId);
  const busy = adding || added;

  // Escape, a press outside, and Ctrl+A inside the detail view.
  useEffect(() => {
    if (!expanded) return undefined;
    const onKey = (event: KeyboardEvent) => {
      if (busy) return;
      if (event.key === 'Escape') {
        event.preventDefault();
        const target = escapeTarget({ creating, confirmOpen, editing, detailOpen });
        if (target === 'create') setCreating(false);
        else if (target === 'confirm') setConfirmOpen(false);
        else if (target === 'detail-edit' || target === 'edit') setEditing(false);
        else if (target === 'detail') setDetailOpen(false);
        else fold();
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

  useEffect(() => {
    if (detailOpen && !editing) contentRef.current?.focus();
  }, [detailOpen, editing, selected?.id]);

  if (!enabled) return null;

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
    if (selected?.id === snippet.id) {
      setSelectedId(null);
      setDetailOpen(false);
      setEditing(false);
    }
    setConfirmOpen(false);
  };

  const add = async () => {
    const content = compose.content.trim();
    if (!content || adding) return;
    setAdding(true);
    let snippet: Snippet;
    try {
      snippet = await stashSnippet({ content, note: compose.title, conversationId: activeThreadId || null, sourceRole: 'user', agentVisible: compose.agent });
    } catch {
      setAdding(false);
      return;
    }
    setList((l) => withNewSnippet(l, snippet));
    setSelectedId(snippet.id);
    setQuery('');
    setAdding(false);
    setAdded(true);
    onAdded?.(snippet);
    later(() => {
      setCompose({ content: '', title: '', agent: true });
      setAdded(false);
      setCreating(false);
      setDetailOpen(false);
      setExpanded(true);
      setClosing(true);
      later(() => {
        setClosing(false);
        setExpanded(false);
      }, CLOSING_MS);
    }, FOLD_AFTER_ADD_MS);
  };

  const saveEdit = async () => {
    if (!selected || !edit.content.trim()) return;
    const { content, title } = edit;
    await updateSnippetText(selected.id, content, title).catch(() => null);
    setList((l) => l.map((s) => (s.id === selected.id ? { ...s, content, note: title } : s)));
    setEditing(false);
  };

  const toggleAgent = async (snippet: Snippet, next: boolean) => {
    try {
      const answer = await setSnippetAgentVisible(snippet.id, next);
      setList((l) => l.map((s) => (s.id === snippet.id ? { ...s, ...(answer ?? { agentVisible: next }) } : s)));
    } catch {
      // The list stays as it was.
    }
  };

  const openCreate = () => {
    setExpanded(true);
    setClosing(false);
    setCreating(true);
    setDetailOpen(false);
  };

  if (!expanded) {
    return (
      <div className="snippets-edge" ref={panelRef}>
        <div
          className="snippets-card"
          role="button"
          tabIndex={0}
          onClick={() => setExpanded(true)}
          onKeyDown={(event) => (event.key === 'Enter' || event.key === ' ') && setExpanded(true)}
        >
          <span className="snippets-card-heading">Snippets</span>
          <button
            type="button"
            className="snippets-add"
            aria-label="Add snippet"
            title="Add snippet"
            onClick={(event) => {
              event.stopPropagation();
              openCreate();
            }}
          >
            +
          </button>
        </div>
      </div>
    );
  }

  const dialogLabel = creating ? 'New snippet' : detailOpen && selected ? detailHeading(selected) || 'Snippet' : 'Snippets';
  const empty = emptyListTexts(query);

  return (
    <div className="snippets-edge" ref={panelRef}>
      <div className="snippets-panel" role="dialog" aria-label={dialogLabel} data-closing={closing ? 'true' : 'false'}>
        {creating ? (
          <div className="snippets-view snippets-create">
            <div className="snippets-head">
              <button type="button" className="snippets-icon-button" aria-label="Back to snippets" onClick={() => !busy && setCreating(false)}>
                ‹
              </button>
              <h3>New snippet</h3>
            </div>
            <textarea
              className="snippets-field snippets-content"
              placeholder="Paste or write what you want to keep"
              aria-label="Snippet content"
              autoFocus
              value={compose.content}
              onChange={(event) => setCompose((c) => ({ ...c, content: event.target.value }))}
            />
            <input
              className="snippets-field"
              placeholder="Title (optional)"
              aria-label="Snippet title"
              value={compose.title}
              onChange={(event) => setCompose((c) => ({ ...c, title: event.target.value }))}
            />
            <AgentSwitch on={compose.agent} onChange={(agent) => setCompose((c) => ({ ...c, agent }))} />
            <button type="button" className="snippets-primary" disabled={busy || !compose.content.trim()} onClick={() => void add()}>
              {adding ? 'Adding…' : added ? 'Added' : 'Add to stash'}
            </button>
          </div>
        ) : detailOpen && selected ? (
          <div className="snippets-view snippets-detail">
            <div className="snippets-head">
              <button type="button" className="snippets-icon-button" aria-label="Back to snippet list" onClick={() => { setDetailOpen(false); setEditing(false); }}>
                ‹
              </button>
              <h3>{editing ? 'Edit snippet' : detailHeading(selected)}</h3>
              <button type="button" className="snippets-icon-button" aria-label="Delete snippet" onClick={() => setConfirmOpen(true)}>
                Delete
              </button>
              <button type="button" className="snippets-icon-button" aria-label="Collapse snippets" onClick={fold}>
                ×
              </button>
            </div>
            {confirmOpen && (
              <div className="snippets-confirm" role="alertdialog" aria-label="Delete snippet?">
                <span>Delete snippet?</span>
                <button type="button" className="snippets-danger" onClick={() => void remove(selected)}>
                  Delete
                </button>
                <button type="button" onClick={() => setConfirmOpen(false)}>
                  Cancel
                </button>
              </div>
            )}
            {editing ? (
              <>
                <input
                  className="snippets-field"
                  placeholder="Title (optional)"
                  aria-label="Snippet title"
                  autoFocus
                  value={edit.title}
                  onChange={(event) => setEdit((e) => ({ ...e, title: event.target.value }))}
                />
                <textarea
                  className="snippets-field snippets-content"
                  aria-label="Snippet content"
                  value={edit.content}
                  onChange={(event) => setEdit((e) => ({ ...e, content: event.target.value }))}
                />
                <AgentSwitch on={selected.agentVisible} onChange={(next) => void toggleAgent(selected, next)} />
                <button type="button" className="snippets-primary" disabled={!edit.content.trim()} onClick={() => void saveEdit()}>
                  Save changes
                </button>
              </>
            ) : (
              <>
                <div className="snippets-markdown" tabIndex={0} ref={contentRef}>
                  <Suspense fallback={<pre>{selected.content}</pre>}>
                    <SnippetMarkdown text={selected.content} />
                  </Suspense>
                </div>
                <AgentSwitch on={selected.agentVisible} onChange={(next) => void toggleAgent(selected, next)} />
                <div className="snippets-actions">
                  <button type="button" onClick={() => copy(selected)}>
                    {copiedId === selected.id ? 'Copied' : 'Copy'}
                  </button>
                  <button
                    type="button"
                    onClick={() => {
                      setEdit({ content: selected.content, title: selected.note });
                      setEditing(true);
                    }}
                  >
                    Edit
                  </button>
                </div>
              </>
            )}
          </div>
        ) : (
          <div className="snippets-view snippets-list-view">
            <div className="snippets-head">
              <h3>
                Snippets{list.length > 0 && <span className="snippets-count">{list.length}</span>}
              </h3>
              <button type="button" className="snippets-icon-button" aria-label="Add snippet" title="Add snippet" onClick={openCreate}>
                +
              </button>
              <button type="button" className="snippets-icon-button" aria-label="Collapse snippets" onClick={fold}>
                ×
              </button>
            </div>
            <SearchField className="snippets-field snippets-search" placeholder="Search stashed snippets" label="Search stashed snippets" value={query} onChange={setQuery} />
            {loading && list.length === 0 ? (
              <p className="snippets-empty">Reading snippets…</p>
            ) : list.length === 0 ? (
              <div className="snippets-empty">
                <p>{empty.text}</p>
                {empty.hint && <p className="snippets-hint">{empty.hint}</p>}
              </div>
            ) : (
              <ul className="snippets-list">
                {list.map((snippet) => (
                  <li
                    key={snippet.id}
                    className="snippets-row"
                    data-snippet-id={snippet.id}
                    onClick={() => {
                      setSelectedId(snippet.id);
                      setDetailOpen(true);
                      setEditing(false);
                    }}
                    onContextMenu={(event: ReactMouseEvent) => {
                      event.preventDefault();
                      setMenu({ x: event.clientX, y: event.clientY, id: snippet.id });
                    }}
                  >
                    <div className="snippets-row-text">
                      <span className="snippets-row-title">{rowTitle(snippet)}</span>
                      <span className="snippets-row-preview">{rowPreview(snippet)}</span>
                      {!snippet.agentVisible && <span className="snippets-hidden-mark">Hidden from agent</span>}
                    </div>
                    <button
                      type="button"
                      className="snippets-icon-button"
                      aria-label="Copy snippet"
                      onClick={(event) => {
                        event.stopPropagation();
                        copy(snippet);
                      }}
                    >
                      {copiedId === snippet.id ? 'Copied' : 'Copy'}
                    </button>
                  </li>
                ))}
              </ul>
            )}
          </div>
        )}
      </div>
      {menu && (
        <ChatMenu
          x={menu.x}
          y={menu.y}
          label="Snippet actions"
          onClose={() => setMenu(null)}
          items={(() => {
            const snippet = list.find((s) => s.id === menu.id);
            if (!snippet) return [];
            return [
              { label: 'Copy', action: () => copy(snippet) },
              {
                label: 'Edit',
                action: () => {
                  setSelectedId(snippet.id);
                  setDetailOpen(true);
                  setEdit({ content: snippet.content, title: snippet.note });
                  setEditing(true);
                },
              },
              { label: 'Delete', danger: true, action: () => void remove(snippet) },
            ];
          })()}
        />
      )}
    </div>
  );
}
