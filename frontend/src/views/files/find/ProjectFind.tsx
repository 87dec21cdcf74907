// Project find: Ctrl/Cmd+F (or the tree's find button) opens a dialog that
// finds files by name in the store's tree and, in the desktop, the lines of
// the files that hold the text.
import { useEffect, useMemo, useRef, useState } from 'react';

import { isDesktopShell } from '../../../core/bridge';
import { useWorkspaceActions } from '../../../workspace/WorkspaceProvider';
import { hasOpenWorkspace } from '../../../workspace/actions/support';
import { useWorkspaceSelector } from '../../../workspace/store';
import type { FileTreeNode } from '../../../workspace/types';
import { SearchIcon } from '../icons';
import { movedSelection, nameMatches, type ContentHit } from './findLanes';
import { FindHitRow, FindNameRow } from './FindRows';
import { useContentHits, type ContentState } from './useContentHits';
import { useFindShortcut, useSettledQuery } from './useFindShortcut';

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

  // Ctrl/Cmd+F and the tree's find button open it; Escape closes it.
  useFindShortcut(canOpen, openRef, input, reset, setOpen);

  useEffect(() => {
    if (!workspaceOpen && open) close();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [workspaceOpen]);

  // The query settles 150 ms after the last keystroke; clearing it applies at once.
  useSettledQuery(query, setSettled);
  useEffect(() => setSelected(0), [settled]);

  const names = useMemo(() => nameMatches(fileTree, settled), [fileTree, settled]);
  const contentLane = desktopFolder;

  useContentHits(open, contentLane, settled, indexStatus, workspaceOpen, setHits, setContentState);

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
      openFileTab({ kind: 'file', path: row.hit.path, name }, { line: row.hit.start });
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
              return <FindNameRow key={node.path} node={node} at={at} selected={at === selected} onHover={() => setSelected(at)} onChoose={() => choose(rows[at])} />;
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
                  return <FindHitRow key={hit.id} hit={hit} at={at} selected={at === selected} onHover={() => setSelected(at)} onChoose={() => choose(rows[at])} />;
                })}
            </>
          )}
        </div>
      </div>
    </div>
  );
}
