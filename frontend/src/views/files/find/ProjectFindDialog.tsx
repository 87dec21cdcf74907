// Project find's dialog: it finds files by name in the store's tree and, in the desktop, the lines of the
// files that hold the text. ProjectFind.tsx opens it (Ctrl/Cmd+F, the tree's find button); its code loads
// when it first opens.
import { useEffect, useMemo, useRef, useState, type Dispatch, type KeyboardEvent, type MutableRefObject, type SetStateAction } from 'react';

import { isDesktopShell } from '../../../core/bridge';
import { useWorkspaceActions } from '../../../workspace/WorkspaceProvider';
import { hasOpenWorkspace } from '../../../workspace/actions/support';
import { useWorkspaceSelector } from '../../../workspace/store';
import type { FileTreeNode } from '../../../workspace/types';
import { SearchIcon } from '../icons';
import { movedSelection, nameMatches, type ContentHit } from './findLanes';
import { FindResults } from './FindResults';
import { useContentHits, type ContentState } from './useContentHits';
import { useSettledQuery } from './useSettledQuery';

/** The open dialog: mounted when project find opens, its query and rows starting afresh each time. */
export function ProjectFindDialog({ input, onClose }: { input: MutableRefObject<HTMLInputElement | null>; onClose(): void }) {
  const { openFileTab } = useWorkspaceActions();
  const { open: workspaceOpen, desktopFolder, fileTree, indexStatus } = useWorkspaceSelector((s) => ({
    open: hasOpenWorkspace(s),
    desktopFolder: isDesktopShell() && Boolean(s.desktopWorkspace?.active),
    fileTree: s.fileTree,
    indexStatus: s.indexStatus,
  }));
  const [query, setQuery] = useState('');
  const [settled, setSettled] = useState('');
  const [selected, setSelected] = useState(0);
  const [hits, setHits] = useState<ContentHit[]>([]);
  const [contentState, setContentState] = useState<ContentState>('idle');
  const list = useRef<HTMLDivElement | null>(null);
  const pressedOnBackdrop = useRef(false);
  const close = onClose;

  // Its field takes the keys as it first shows, however long its file took to load.
  useEffect(() => {
    input.current?.focus();
  }, [input]);

  // The query settles 150 ms after the last keystroke; clearing it applies at once.
  useSettledQuery(query, setSettled);
  useEffect(() => setSelected(0), [settled]);

  const names = useMemo(() => nameMatches(fileTree, settled), [fileTree, settled]);
  const contentLane = desktopFolder;

  useContentHits(true, contentLane, settled, indexStatus, workspaceOpen, setHits, setContentState);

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
            onKeyDown={(event) => onFindKey(event, rows.length, setSelected, () => choose(rows[selected]))}
          />
          <kbd className="find-hint">Esc</kbd>
        </div>
        <FindResults
          listRef={list}
          settled={settled}
          contentLane={contentLane}
          names={names}
          contentState={contentState}
          hits={hits}
          selected={selected}
          onHover={setSelected}
          onChoose={(at) => choose(rows[at])}
        />
      </div>
    </div>
  );
}

/** The arrows move the selection over the rows; Enter opens the selected one. */
function onFindKey(event: KeyboardEvent<HTMLInputElement>, count: number, setSelected: Dispatch<SetStateAction<number>>, chooseSelected: () => void): void {
  if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
    event.preventDefault();
    setSelected((current) => movedSelection(current, event.key === 'ArrowDown' ? 1 : -1, count));
  } else if (event.key === 'Enter') {
    event.preventDefault();
    chooseSelected();
  }
}
