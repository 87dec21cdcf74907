// The side-chat dock at the bottom of the chat surface: the rail of room tabs
// grouped by folder, and the add-chat launcher with its menu.
import { useEffect, useLayoutEffect, useRef, useState, type RefObject } from 'react';

import { hasSealedItems } from '../../../feed/threadFeeds';
import { hasWaitingRequest } from '../../../lanes/chatBusy';
import { useGeneratingChats } from '../../../lanes/generatingChats';
import { columnFocus } from '../../../lanes/laneCommands';
import { useWindowView } from '../../../lanes/windowView';
import { useSideChatRooms } from '../../../chat/sideChatRooms';
import { getThreadState } from '../../../threads/threadStore';
import { useWorkspaceSelector } from '../../../workspace/store';
import type { Room } from '../../../chat/roomsState';
import { roomTabTitle, useRoomRun } from '../../../roduzazed/roomRun';
import { activityLight, LIGHT_LABELS, railBuckets } from './dockRail';
import { observeSizeNextFrame } from '../../common/observeSize';

const MENU_CLOSE_MS = 220;

/** A chat can be forked when its thread has a turn, or its feed has sealed items. */
export function canFork(chatId: string): boolean {
  if (!chatId) return false;
  const entry = getThreadState().threadIndex.find((e) => e.id === chatId);
  return (entry?.turnCount ?? 0) > 0 || hasSealedItems(chatId);
}

function RoomTab({ room, active, landing, seen, onSelect, onArchive }: { room: Room; active: boolean; landing: boolean; seen: string | null | undefined; onSelect: () => void; onArchive: () => void }) {
  const run = useRoomRun(room);
  const chatGenerating = useGeneratingChats().has(room.id);
  const generating = room.roduzazedJobId ? chatGenerating || run.live : room.isGenerating;
  const light = activityLight({ waiting: hasWaitingRequest(room.id), generating, active, updatedAt: room.updatedAt, seenUpdatedAt: seen });
  const paused = run.paused;
  const title = roomTabTitle(room, run);
  return (
    <div className="dock-tab" data-room-id={room.id} data-active={active ? 'true' : 'false'} data-landing={landing ? 'true' : 'false'} data-minimized={room.minimized ? 'true' : 'false'}>
      <button type="button" className="dock-tab-main" onClick={onSelect} title={title}>
        <span className="dock-tab-icon" data-kind={paused ? 'paused' : room.roduzazedJobId ? 'roduzazed' : 'chat'} aria-hidden="true" />
        <span className={`activity-light activity-${light}`} role="img" aria-label={paused ? 'Roduzazed paused' : LIGHT_LABELS[light]} />
        <span className="dock-tab-title">{title}</span>
      </button>
      <button type="button" className="dock-tab-dismiss" aria-label="Archive" title="Archive" onClick={onArchive}>
        ×
      </button>
    </div>
  );
}

export function SideChatDock({ bottomOffset }: { bottomOffset: number }) {
  const rooms = useSideChatRooms();
  const view = useWindowView();
  const root = useWorkspaceSelector((s) => (s.desktopWorkspace?.active ? s.desktopWorkspace.rootPath : ''));
  const [expanded, setExpanded] = useState(false);
  const closeTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const seen = useRef<Map<string, string | null>>(new Map());
  const dockRef = useRef<HTMLDivElement | null>(null);
  useDockReach(dockRef);

  // Remember what each room showed when the dock first got rooms, and when a room is active.
  useEffect(() => {
    for (const room of rooms.rooms) {
      if (!seen.current.has(room.id) || room.id === rooms.focusedId) seen.current.set(room.id, room.updatedAt);
    }
  }, [rooms.rooms, rooms.focusedId]);

  useEffect(() => () => {
    if (closeTimer.current) clearTimeout(closeTimer.current);
  }, []);

  if (!rooms.enabled) return null;
  const buckets = railBuckets(rooms.rooms, { layout: view.layout, columns: view.columns, workspaceRoot: root });
  const columnsLayout = view.layout === 'columns';
  const openMenu = () => {
    if (closeTimer.current) clearTimeout(closeTimer.current);
    closeTimer.current = null;
    if (!rooms.menuOpen) rooms.setMenuOpen(true);
  };
  const closeMenuSoon = () => {
    if (closeTimer.current) clearTimeout(closeTimer.current);
    closeTimer.current = setTimeout(() => rooms.setMenuOpen(false), MENU_CLOSE_MS);
  };
  const select = (room: Room) => {
    if (columnsLayout) {
      columnFocus(room.id).catch(() => {});
      return;
    }
    if (!room.minimized && rooms.focusedId === room.id) rooms.pinSideChat(room.id);
    else rooms.focusSideChat(room.id);
  };

  return (
    <div
      ref={dockRef}
      className="side-chat-dock"
      style={{ bottom: bottomOffset }}
      data-testid="side-chat-dock"
      onMouseEnter={() => setExpanded(true)}
      onMouseLeave={() => {
        setExpanded(false);
        closeMenuSoon();
      }}
      onBlur={(event) => {
        if (!dockRef.current?.contains(event.relatedTarget as Node)) rooms.setMenuOpen(false);
      }}
      onKeyDown={(event) => event.key === 'Escape' && rooms.setMenuOpen(false)}
    >
      {rooms.error && (
        <p className="side-chat-dock-error" role="alert">
          {rooms.error}
        </p>
      )}
      <div className="side-chat-rail" aria-label="Side chats">
        {/* The tabs fold (titles first, then scrolling) before the composer beside them loses room to type. */}
        <div className="dock-buckets" data-testid="dock-buckets">
        {buckets.map((bucket) => (
          <div key={bucket.key} className="dock-bucket" title={bucket.title}>
            <span className="dock-bucket-label">{expanded ? bucket.expandedLabel : bucket.label}</span>
            {bucket.rooms.map((room) => (
              <RoomTab
                key={room.id}
                room={room}
                active={rooms.focusedId === room.id && !room.minimized}
                landing={rooms.handoffLandId === room.id}
                seen={seen.current.get(room.id)}
                onSelect={() => select(room)}
                onArchive={() => void rooms.archiveSideChat(room.id)}
              />
            ))}
          </div>
        ))}
        </div>
        <DockLauncher rooms={rooms} columnsLayout={columnsLayout} onOpen={openMenu} />
      </div>
    </div>
  );
}

/** How far the dock reaches into the chat surface: the composers beside it keep clear of it. */
function useDockReach(dockRef: RefObject<HTMLDivElement | null>): void {
  useLayoutEffect(() => {
    const dock = dockRef.current;
    const body = dock?.closest<HTMLElement>('.chat-body');
    if (!dock || !body) return undefined;
    const measure = () => {
      const reach = dock.getBoundingClientRect().right - body.getBoundingClientRect().left;
      body.style.setProperty('--vantor-dock-reach', `${Math.max(0, Math.ceil(reach))}px`);
    };
    measure();
    const stopWatching = observeSizeNextFrame([dock], measure);
    window.addEventListener('resize', measure);
    return () => {
      stopWatching();
      window.removeEventListener('resize', measure);
      body.style.removeProperty('--vantor-dock-reach');
    };
  }, []);

}

type Rooms = ReturnType<typeof useSideChatRooms>;

/** The add-chat button and its menu: a new chat in the columns; else a new main or side chat, or a fork of the focused one. */
function DockLauncher({ rooms, columnsLayout, onOpen }: { rooms: Rooms; columnsLayout: boolean; onOpen: () => void }) {
  const focused = rooms.focusedRoom;
  const forkable = focused !== null && canFork(focused.id);
  const choices: { label: string; run: () => void }[] = columnsLayout
    ? [{ label: 'New chat', run: () => void rooms.openMainChat() }]
    : [
        { label: 'New main chat', run: () => void rooms.openMainChat() },
        { label: 'New side chat', run: () => void rooms.openSideChat('new') },
        ...(forkable ? [{ label: 'Fork this chat', run: () => void rooms.openSideChat('fork', focused!.id) }] : []),
      ];

  return (
    <div className="dock-launcher" onMouseEnter={onOpen} onFocus={onOpen}>
      <button type="button" className="dock-add" aria-label="Add chat" title="Add chat" aria-haspopup="menu" aria-expanded={rooms.menuOpen}>
        +
      </button>
      {rooms.menuOpen && (
        <div className="dock-menu" role="menu">
          {choices.map((choice) => (
            <button
              key={choice.label}
              type="button"
              role="menuitem"
              className="dock-menu-item"
              onPointerDown={(event) => {
                if (event.button !== 0) return;
                event.preventDefault();
                choice.run();
              }}
              onKeyDown={(event) => event.key === 'Enter' && choice.run()}
            >
              {choice.label}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}
