// Project find: Ctrl/Cmd+F (or the tree's find button) opens a dialog that
// finds files by name in the store's tree and, in the desktop, the lines of
// the files that hold the text.
import { useEffect, useMemo, useRef, useState } from 'react';

import { isDesktopShell } from '../../../core/bridge';
import { useWorkspaceActions } from '../../../workspace/WorkspaceProvider';
import { hasOpenWorkspace } from '../../../workspace/actions/support';
import { useWorkspaceSelector } from '../../../workspace/store';
import { findInFiles } from '../../../workspace/tools/findInFiles';
import type { FileTreeNode } from '../../../workspace/types';
import { FileIcon, SearchIcon } from '../icons';
import { CONTENT_HITS_ASKED, FIND_DEBOUNCE_MS, contentHits, lineLabel, movedSelection, nameMatches, type ContentHit } from './findLanes';

type ContentState = 'idle' | 'indexing' | 'need_query' | 'searching' | 'results' | 'empty';

function isAbort(error: unknown): boolean {
  return error instanceof DOMException ? error.name === 'AbortError' : (error as { name?: string } | null)?.name === 'AbortError';
}

export function ProjectFind() {
  const { openFileTab } = useWorkspaceActions();
  const { open: workspaceOpen, desktopFolder, fileTree, indexStatus } = useWorkspaceSelector((s) => ({
    open: hasOpenWorkspace(s),
    desktopFolder: isDesktopShell() && Boolean(s.desktopWorkspace?.active),
    fileTree: s.fileTree,
    indexStatus: s.indexStatus,
  }));
  const [open, setOpen] = useState(false);
  const [query, setQuery] = useState('');
  const [settled, setSettled] = useState('');
  const [selected, setSelected] = useState(0);
  const [hits, setHits] = useState<ContentHit[]>([]);
  const [contentState, setContentState] = useState<ContentState>('idle');
  const input = useRef<HTMLInputElement | null>(null);
  const list = useRef<HTMLDivElement | null>(null);
  const pressedOnBackdrop = useRef(false);
  const openRef = useRef(open);
  openRef.current = open;
  const canOpen = useRef(workspaceOpen);
  canOpen.current = workspaceOpen;

  const reset = () => {
    setQuery('');
    setSettled('');
    setSelected(0);
    setHits([]);
    setContentState('idle');
  };
  const close = () => {
    setOpen(false);
    reset();
  };

  // Ctrl/Cmd+F and the tree's find button open it; Escape closes it. Capture phase: before other handlers.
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

  useEffect(() => {
    if (!workspaceOpen && open) close();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [workspaceOpen]);

  // The query settles 150 ms after the last keystroke; clearing it applies at once.
  useEffect(() => {
    if (query.trim() === '') {
      setSettled('');
      return undefined;
    }
    const timer = window.setTimeout(() => setSettled(query), FIND_DEBOUNCE_MS);
    return () => window.clearTimeout(timer);
  }, [query]);
  useEffect(() => setSelected(0), [settled]);

  const names = useMemo(() => nameMatches(fileTree, settled), [fileTree, settled]);
  const contentLane = desktopFolder;

  useEffect(() => {
    if (!open || !contentLane) return undefined;
    const text = settled.trim();
    if (indexStatus !== 'ready') {
      setContentState('indexing');
      setHits([]);
      return undefined;
    }
    if (!text) {
      setContentState('need_query');
      setHits([]);
      return undefined;
    }
    const abort = new AbortController();
    setContentState('searching');
    findInFiles(text, CONTENT_HITS_ASKED, abort.signal)
      .then(
        (answer) => {
          if (abort.signal.aborted) return;
          const found = contentHits(answer);
          setHits(found);
          setContentState(found.length > 0 ? 'results' : 'empty');
        },
        (error) => {
          if (abort.signal.aborted || isAbort(error)) return;
          setHits([]);
          setContentState('empty');
        },
      );
    return () => abort.abort();
  }, [open, contentLane, settled, indexStatus, workspaceOpen]);

  type Row = { kind: 'name'; node: FileTreeNode } | { kind: 'content'; hit: ContentHit };
  const rows: Row[] = useMemo(
    () => [
      ...names.shown.map((node) => ({ kind: 'name' as const, node })),
      ...(contentState === 'results' ? hits.map((hit) => ({ kind: 'content' as const, hit })) : []),
    ],
    [names, hits, contentState],
  );
  useEffect(() => {
    if (selected > 0 && selected >= rows.length) setSelected(Math.max(0, rows.length - 1));
  }, [rows.length, selected]);
  useEffect(() => {
    list.current?.querySelector(`[data-index="${selected}"]`)?.scrollIntoView({ block: 'nearest' });
  }, [selected]);

  const choose = (row: Row | undefined) => {
    if (!row) return;
    if (row.kind === 'name') openFileTab(row.node);
    else {
      const name = row.hit.name || row.hit.path.split('/').pop() || row.hit.path;
      openFileTab({ kind: 'file', path: row.hit.path, name });
    }
    close();
  };

  if (!open) return null;
  const quoted = `"${settled.trim()}"`;
  const nameCaption = contentLane ? <h4 className="find-caption">Name</h4> : null;
  let index = -1;
  return (
    <div
      className="modal-backdrop find-backdrop"
      onMouseDown={(event) => (pressedOnBackdrop.current = event.target === event.currentTarget)}
      onClick={(event) => {
        if (event.target === event.currentTarget && pressedOnBackdrop.current) close();
      }}
    >
      <div className="project-find" role="dialog" aria-modal="true" aria-label="Find in project" data-testid="project-find">
        <div className="find-input-row">
          <SearchIcon />
          <input
            ref={input}
            className="find-input"
            value={query}
            placeholder={contentLane ? 'Find by name or content…' : 'Find file by name…'}
            aria-label="Find in project"
            spellCheck={false}
            onChange={(event) => setQuery(event.target.value)}
            onKeyDown={(event) => {
              if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
                event.preventDefault();
                setSelected((current) => movedSelection(current, event.key === 'ArrowDown' ? 1 : -1, rows.length));
              } else if (event.key === 'Enter') {
                event.preventDefault();
                choose(rows[selected]);
              }
            }}
          />
          <kbd className="find-hint">Esc</kbd>
        </div>
        <div className="find-results" ref={list}>
          {nameCaption}
          {!settled.trim() ? (
            <p className="find-note">Type to filter the workspace file tree by name.</p>
          ) : names.shown.length === 0 ? (
            <p className="find-note">No files match {quoted}</p>
          ) : (
            names.shown.map((node) => {
              index += 1;
              const at = index;
              const relative = node.path.replace(/^\//, '');
              return (
                <button
                  key={node.path}
                  type="button"
                  data-index={at}
                  className={`find-row${at === selected ? ' find-row-selected' : ''}`}
                  onMouseEnter={() => setSelected(at)}
                  onClick={() => choose(rows[at])}
                >
                  <FileIcon />
                  <span className="find-name">{node.name}</span>
                  {relative !== node.name && <span className="find-path">{relative}</span>}
                </button>
              );
            })
          )}
          {names.total > names.shown.length && (
            <p className="find-note">
              Showing {names.shown.length} of {names.total} matches — refine the name.
            </p>
          )}
          {contentLane && (
            <>
              <h4 className="find-caption">Content</h4>
              {contentState === 'indexing' && <p className="find-note">Indexing…</p>}
              {contentState === 'need_query' && <p className="find-note">Type to search file contents.</p>}
              {contentState === 'searching' && <p className="find-note">Searching…</p>}
              {contentState === 'empty' && <p className="find-note">No content matches {quoted}</p>}
              {contentState === 'results' &&
                hits.map((hit) => {
                  index += 1;
                  const at = index;
                  const relative = hit.path.replace(/^\//, '');
                  return (
                    <button
                      key={hit.id}
                      type="button"
                      data-index={at}
                      className={`find-row find-hit${at === selected ? ' find-row-selected' : ''}`}
                      onMouseEnter={() => setSelected(at)}
                      onClick={() => choose(rows[at])}
                    >
                      <FileIcon />
                      <span className="find-name">{hit.name}</span>
                      {lineLabel(hit) && <span className="find-line">{lineLabel(hit)}</span>}
                      {relative !== hit.name && <span className="find-path">{relative}</span>}
                      {hit.preview && <span className="find-preview">{hit.preview}</span>}
                    </button>
                  );
                })}
            </>
          )}
        </div>
      </div>
    </div>
  );
}
