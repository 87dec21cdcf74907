// "Chats in this folder": the threads of the open workspace, the active one
// first, with search, the archive, an activity light per row, and the drawer
// form of the same list.
import { useEffect, useMemo, useRef, useState, type PointerEvent as ReactPointerEvent, type RefObject } from 'react';

import { hasWaitingRequest } from '../../../lanes/chatBusy';
import { useGeneratingChats } from '../../../lanes/generatingChats';
import { useChatLaneBinding } from '../../../lanes/useChatLaneBinding';
import { deskNewChat } from '../../../lanes/laneCommands';
import { useWindowView, windowViewStore } from '../../../lanes/windowView';
import { useStoreSelector } from '../../../core/store';
import { sameRoot } from '../../../workspace/paths';
import { workspaceStore } from '../../../workspace/store';
import { stopChatForClosing } from '../../../chat/chatClosing';
import { useOptionalSideChatRooms } from '../../../chat/sideChatRooms';
import { useOptionalWorkspaceBrainActions, type WorkspaceBrainActions } from '../../../threads/WorkspaceBrainProvider';
import { listedThreads } from '../../../threads/threadRecords';
import { useThreadSelector } from '../../../threads/threadStore';
import { followPointer } from '../../common/pointerDrag';
import { useShell } from '../../common/ShellContext';
import { SearchField } from '../../common/SearchField';
import { activityLight } from '../sideChats/dockRail';
import { messagesMatch, useMessageTexts } from './messageSearch';
import { autoDockHeight, clampDockHeight, emptyText, historyRows, matchesQuery, splitArchived, ARCHIVE_HEADING, ROW_HEIGHT, type HistoryRow } from './historyRows';
import { setHistoryDrawerOpen, useHistoryDrawerOpen } from './historyDrawer';
import { HistoryDockHeader } from './HistoryDockHeader';
import { HistoryRowView } from './HistoryRowView';

const LOG = '[workspace-thread-dock] Failed to ';

function act(what: string, run: () => Promise<unknown> | undefined): void {
  Promise.resolve(run()).catch((error) => console.warn(`${LOG}${what}:`, error));
}

/**
 * The window's active chat as a row of this folder's list: in split view it is the focused column's,
 * listed only once its folder reads as the window's own; a column of another folder, or of none, is
 * not one of this folder's chats (`elsewhere`).
 */
function useActiveOfThisFolder(split: boolean) {
  const active = useThreadSelector((s) => s.activeThread);
  const binding = useChatLaneBinding(split ? (active?.id ?? '') : '');
  const root = useStoreSelector(workspaceStore, (s) => (s.desktopWorkspace?.active ? s.desktopWorkspace.rootPath : ''));
  if (!split) return { active, elsewhere: false };
  const here = binding.status === 'bound' && sameRoot(binding.folder, root);
  return { active: here ? active : null, elsewhere: !here && binding.status !== 'loading' };
}

function useHistory() {
  const view = useWindowView();
  const listed = useThreadSelector((s) => listedThreads(s));
  const { active, elsewhere } = useActiveOfThisFolder(view.layout === 'columns');
  const activeTurns = useThreadSelector((s) => s.activeThread?.turns?.length ?? 0);
  const activeId = elsewhere ? '' : view.deskChatId;
  const rows = useMemo(
    () => historyRows(elsewhere ? listed.filter((row) => row.id !== view.deskChatId) : listed, active, activeId),
    [listed, active, activeId, elsewhere, view.deskChatId],
  );
  return { rows, activeId, activeTurns };
}

/**
 * What each row showed when the dock first got rows, and the active row whenever it is active: a row updated
 * since lights up.
 */
function useSeenUpdates(rows: readonly HistoryRow[], activeId: string | null) {
  const seen = useRef<Map<string, string | null> | null>(null);
  if (seen.current === null && rows.length > 0) seen.current = new Map(rows.map((row) => [row.id, row.updatedAt]));
  const activeRow = rows.find((row) => row.id === activeId);
  if (seen.current && activeRow) seen.current.set(activeRow.id, activeRow.updatedAt);
  return seen;
}

/** The archive's list closes on a press outside the dock, and when nothing is archived any more. */
function useArchiveOpen(anyArchived: boolean, dock: RefObject<HTMLDivElement | null>) {
  const [archiveOpen, setArchiveOpen] = useState(false);
  useEffect(() => {
    if (!anyArchived) setArchiveOpen(false);
  }, [anyArchived]);
  useEffect(() => {
    if (!archiveOpen) return undefined;
    const onPress = (event: MouseEvent) => {
      if (dock.current && !dock.current.contains(event.target as Node)) setArchiveOpen(false);
    };
    document.addEventListener('mousedown', onPress);
    return () => document.removeEventListener('mousedown', onPress);
  }, [archiveOpen, dock]);
  return [archiveOpen, setArchiveOpen] as const;
}

/**
 * The dock's height: its own for its rows until the user drags the header, none in the drawer; dragged to
 * nothing or folded, it is collapsed and `onFold` closes what shows in it.
 */
function useDockHeight(drawer: boolean, auto: number, onFold: () => void) {
  const [height, setHeight] = useState<number | null>(null);
  const [collapsed, setCollapsed] = useState(false);
  const bodyHeight = collapsed ? 0 : drawer ? undefined : (height ?? auto);

  const onHeaderDrag = (event: ReactPointerEvent) => {
    if (drawer || event.button !== 0 || (event.target as Element).closest('button, input')) return;
    event.preventDefault();
    const y0 = event.clientY;
    const start = bodyHeight ?? auto;
    followPointer((move) => {
      const next = clampDockHeight(start - (move.clientY - y0));
      setHeight(next);
      setCollapsed(next === 0);
      if (next === 0) onFold();
    });
  };

  const toggleCollapse = () => {
    setCollapsed((c) => !c);
    setHeight(null);
    onFold();
  };
  return { collapsed, bodyHeight, onHeaderDrag, toggleCollapse };
}

/**
 * Deletes a chat of the list that no side chat or column holds: its turn stopped and ended first (the
 * turn's store would bring it back), and, when it was the desk's chat, a new chat on the desk in its
 * place rather than the deleted one's transcript.
 */
async function deleteListedChat(id: string, brain: WorkspaceBrainActions | null): Promise<void> {
  await stopChatForClosing(id);
  await brain?.deleteThread(id);
  const view = windowViewStore.get();
  if (view.layout !== 'columns' && view.deskChatId === id) await deskNewChat();
}

/** The delete a row asks to confirm, dropped with Escape: deleting a chat cannot be undone. */
function useDeleteConfirm() {
  const [confirming, setConfirming] = useState<string | null>(null);
  useEffect(() => {
    if (!confirming) return undefined;
    const onKey = (event: KeyboardEvent) => event.key === 'Escape' && setConfirming(null);
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [confirming]);
  return [confirming, setConfirming] as const;
}

function HistoryList({ drawer }: { drawer: boolean }) {
  const { rows, activeId, activeTurns } = useHistory();
  const brain = useOptionalWorkspaceBrainActions();
  const rooms = useOptionalSideChatRooms();
  const generating = useGeneratingChats();
  const [query, setQuery] = useState('');
  const [searching, setSearching] = useState(false);
  const ref = useRef<HTMLDivElement | null>(null);
  const seen = useSeenUpdates(rows, activeId);

  const searchingFor = searching ? query : '';
  const messageTexts = useMessageTexts(rows, searching && query.trim() !== '');
  const { active: shownRows, archived } = splitArchived(
    rows.filter((row) => matchesQuery(row, searchingFor) || messagesMatch(messageTexts, row, searchingFor)),
  );
  const anyArchived = rows.some((row) => row.status === 'archived');
  const [archiveOpen, setArchiveOpen] = useArchiveOpen(anyArchived, ref);
  const [confirming, setConfirming] = useDeleteConfirm();

  const select = async (row: HistoryRow) => {
    if (rooms) {
      if (rooms.focusedId) rooms.pinSideChat(rooms.focusedId);
      for (const room of rooms.floatingRooms) rooms.pinSideChat(room.id);
    }
    if (row.id === activeId && activeTurns > 0) return;
    try {
      await brain?.switchThread(row.id);
      if (rooms?.isSideRoomOpen(row.id)) await rooms.releaseSideChat(row.id);
    } catch (error) {
      console.warn(`${LOG}switch thread:`, error);
    }
  };
  const renderRow = (row: HistoryRow) => {
    const light = activityLight({
      waiting: hasWaitingRequest(row.id),
      generating: generating.has(row.id),
      active: row.id === activeId,
      updatedAt: row.updatedAt,
      seenUpdatedAt: seen.current?.get(row.id),
    });
    return (
      <HistoryRowView
        key={row.id}
        row={row}
        light={light}
        active={row.id === activeId}
        confirming={confirming === row.id}
        onSelect={() => void select(row)}
        onArchive={() => act('archive chat', () => brain?.archiveThread(row.id))}
        onUnarchive={() => act('unarchive chat', () => brain?.unarchiveThread(row.id))}
        onAskDelete={() => setConfirming(row.id)}
        onDelete={() => {
          setConfirming(null);
          // A chat open in this window (a side chat or a split-view column) is closed with its delete,
          // through the same road as its own "Delete": its turn stopped, its column or panel taken away.
          if (rooms?.enabled && rooms.isSideRoomOpen(row.id)) act('delete chat', () => rooms.deleteSideChat(row.id));
          else act('delete chat', () => deleteListedChat(row.id, brain));
        }}
        onCancelDelete={() => setConfirming(null)}
      />
    );
  };

  const auto = archiveOpen ? Math.min(360, (shownRows.length + archived.length) * ROW_HEIGHT + ARCHIVE_HEADING) : autoDockHeight(shownRows.length);
  const { collapsed, bodyHeight, onHeaderDrag, toggleCollapse } = useDockHeight(drawer, auto, () => {
    setSearching(false);
    setArchiveOpen(false);
  });

  return (
    <div className="history-dock" ref={ref} data-testid={drawer ? 'history-drawer-list' : 'history-dock'}>
      <HistoryDockHeader
        drawer={drawer}
        collapsed={collapsed}
        anyArchived={anyArchived}
        archiveOpen={archiveOpen}
        onPointerDown={onHeaderDrag}
        onToggleCollapse={toggleCollapse}
        onToggleSearch={() => setSearching((s) => !s)}
        onToggleArchive={() => setArchiveOpen((o) => !o)}
        onNewChat={() => {
          if (rooms?.enabled) void rooms.openMainChat();
          else brain?.createNewThread().catch((error) => console.warn('[history] new chat failed:', error));
        }}
      />
      {searching && !collapsed && (
        <SearchField className="history-search" placeholder="Search chats in this folder…" label="Search chats in this folder" value={query} onChange={setQuery} />
      )}
      <div className="history-dock-body" style={bodyHeight === undefined ? undefined : { height: bodyHeight }}>
        {shownRows.length === 0 && !archiveOpen ? (
          <p className="history-empty">{emptyText(searching && query.trim() !== '')}</p>
        ) : (
          <ul className="history-rows">{shownRows.map(renderRow)}</ul>
        )}
        {archiveOpen && (
          <>
            <h4 className="history-archive-heading">Archived</h4>
            <ul className="history-rows">{archived.map(renderRow)}</ul>
          </>
        )}
      </div>
    </div>
  );
}

export function ThreadHistoryDock() {
  return <HistoryList drawer={false} />;
}

export function HistoryDrawer() {
  const flag = useHistoryDrawerOpen();
  const { chrome } = useShell();
  const view = useWindowView();
  // The drawer is the list's form while the files dock, which holds the list, is tucked away or the
  // window is in split view; back in the desk with the dock out, the dock's own list shows instead.
  const drawerForm = chrome.collapsed || view.layout === 'columns';
  const open = flag && drawerForm;
  useEffect(() => {
    if (flag && !drawerForm) setHistoryDrawerOpen(false);
  }, [flag, drawerForm]);
  useEffect(() => {
    if (!open) return undefined;
    const onKey = (event: KeyboardEvent) => event.key === 'Escape' && setHistoryDrawerOpen(false);
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, [open]);
  if (!open) return null;
  return (
    <aside className="history-drawer" id="thread-history-drawer" aria-label="Chat history">
      <button type="button" className="history-drawer-close" onClick={() => setHistoryDrawerOpen(false)}>
        Close history
      </button>
      <HistoryList drawer />
    </aside>
  );
}
