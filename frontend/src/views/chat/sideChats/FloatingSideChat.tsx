// A side chat floating over the desk (and its column form): moved by its
// header, snapped to corners, resized by eight handles, renamed in place,
// with the chat's lane inside.
import { useContext, useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';

import { hasThreadFeed } from '../../../feed/threadFeeds';
import { pickFolderPath } from '../../../lanes/laneCommands';
import { useSideChatRooms } from '../../../chat/sideChatRooms';
import type { Room } from '../../../chat/roomsState';
import {
  fitInside,
  defaultGeometry,
  legacyPipGeometry,
  offsetFromOthers,
  readPipEntries,
  resizeGeometry,
  snapToCorner,
  type PipGeometry,
  type ResizeEdge,
} from '../../../chat/pipGeometry';
import { ChatLane } from '../lazyChatLane';
import { ChatMenu } from '../ChatMenu';
import { FolderRailChip } from '../folders/FolderRail';
import { RoduzazedRoomBodyContext } from './roomBody';
import { FloatingSideChatHeader } from './FloatingSideChatHeader';
import { useRoomRun } from '../../../roduzazed/roomRun';
import { canFork, SideChatDock } from './SideChatDock';
import { usePanelGeometry } from './usePanelGeometry';

const EDGES: ResizeEdge[] = ['n', 's', 'e', 'w', 'ne', 'nw', 'se', 'sw'];
const FOCUS_COMPOSER_MS = 40;

/** The panel's first place: its stored entry, else the default for its stack index moved off the other panels. */
export function initialGeometry(chatId: string, stackIndex: number, otherIds: readonly string[]): PipGeometry {
  const entries = readPipEntries();
  const w = window.innerWidth;
  const h = window.innerHeight;
  const stored = entries[chatId];
  if (stored) return fitInside(stored, w, h);
  const legacy = otherIds.length === 0 ? legacyPipGeometry() : null;
  if (legacy) return fitInside(legacy, w, h);
  const others = otherIds.map((id) => entries[id]).filter((entry): entry is NonNullable<typeof entry> => Boolean(entry));
  return fitInside(offsetFromOthers(defaultGeometry(stackIndex, w, h), others), w, h);
}

export function FloatingSideChat({ room, stackIndex, otherIds, focused }: { room: Room; stackIndex: number; otherIds: readonly string[]; focused: boolean }) {
  const rooms = useSideChatRooms();
  const run = useRoomRun(room);
  const RunBody = useContext(RoduzazedRoomBodyContext);
  const { geometry, setGeometry, drag } = usePanelGeometry(room.id, () => initialGeometry(room.id, stackIndex, otherIds));
  const [renaming, setRenaming] = useState<string | null>(null);
  const [menuAt, setMenuAt] = useState<{ x: number; y: number } | null>(null);
  const panelRef = useRef<HTMLElement | null>(null);

  // Another chat in this panel: fresh state and its own geometry.
  const shownId = useRef(room.id);
  useEffect(() => {
    if (shownId.current === room.id) return;
    shownId.current = room.id;
    setRenaming(null);
    setMenuAt(null);
    setGeometry(initialGeometry(room.id, stackIndex, otherIds));
  }, [room.id, stackIndex, otherIds]);

  useEffect(() => {
    if (!focused || room.roduzazedJobId) return undefined;
    const timer = setTimeout(() => {
      const input = panelRef.current?.querySelector<HTMLElement>('.chat-composer textarea, .chat-composer [contenteditable="true"]');
      input?.focus();
    }, FOCUS_COMPOSER_MS);
    return () => clearTimeout(timer);
  }, [focused, room.roduzazedJobId]);

  const onHeaderDown = (event: ReactPointerEvent) => {
    if ((event.target as Element).closest('button, input')) return;
    drag(
      event,
      (dx, dy, start) => ({ ...start, x: start.x + dx, y: start.y + dy }),
      (g) => snapToCorner(g, window.innerWidth, window.innerHeight),
    );
  };

  const saveRename = () => {
    if (renaming === null) return;
    const next = renaming.trim() || 'Side chat';
    setRenaming(null);
    if (next !== room.title) void rooms.renameSideChat(room.id, next);
  };

  const roduzazed = room.roduzazedJobId !== '';
  const subtitle = roduzazed ? (run.paused ? 'Paused' : run.settled ? 'Released' : 'Autonomous mode') : room.folderLabel;
  const menuItems = [
    ...(!roduzazed
      ? [
          { label: 'Move to main chat', action: () => void rooms.promoteSideChat(room.id) },
          { label: 'New side chat', action: () => void rooms.openSideChat('new') },
          ...(canFork(room.id) ? [{ label: 'Fork this chat', action: () => void rooms.forkSideChatToFolder(room.id) }] : []),
        ]
      : []),
    { label: 'Archive', action: () => void rooms.archiveSideChat(room.id) },
    { label: 'Delete', danger: true, action: () => void rooms.deleteSideChat(room.id) },
  ];

  return (
    <section
      ref={panelRef}
      className="side-chat-float"
      data-testid="side-chat-float"
      data-room-id={room.id}
      data-focused={focused ? 'true' : 'false'}
      aria-label={`Side chat: ${room.title}`}
      style={{ left: geometry.x, top: geometry.y, width: geometry.w, height: geometry.h, zIndex: focused ? 430 : 420 }}
      onPointerDown={() => {
        if (!focused) rooms.focusSideChat(room.id);
      }}
    >
      <FloatingSideChatHeader
        room={room}
        run={run}
        subtitle={subtitle}
        renaming={renaming}
        setRenaming={setRenaming}
        saveRename={saveRename}
        onPointerDown={onHeaderDown}
        onMore={setMenuAt}
      />
      {roduzazed && RunBody ? (
        <RunBody room={room} />
      ) : (
        <ChatLane
          chatId={room.id}
          surface="side"
          snippets={false}
          chrome={<FolderRailChip chatId={room.id} soldered={hasThreadFeed(room.id) || roduzazed} />}
          emptyAction={
            !room.folderBound ? (
              <button
                type="button"
                className="chat-transcript-folder-pick"
                onClick={async () => {
                  const folder = await pickFolderPath().catch(() => null);
                  if (folder) await rooms.adoptSideChatFolder(room.id, folder).catch(() => null);
                }}
              >
                Choose a folder for this chat
              </button>
            ) : undefined
          }
        />
      )}
      {EDGES.map((edge) => (
        <div
          key={edge}
          className={`side-chat-resize side-chat-resize-${edge}`}
          aria-hidden="true"
          onPointerDown={(event) => drag(event, (dx, dy, start) => resizeGeometry(start, edge, dx, dy, window.innerWidth, window.innerHeight), (g) => g)}
        />
      ))}
      {menuAt && <ChatMenu x={menuAt.x} y={menuAt.y} items={menuItems} label="Side chat actions" onClose={() => setMenuAt(null)} />}
    </section>
  );
}

export function SideChatHost({ bottomOffset, classic }: { bottomOffset: number; classic: boolean }) {
  const rooms = useSideChatRooms();
  if (!rooms.enabled) return null;
  const floating = classic ? rooms.floatingRooms : [];
  return (
    <>
      <SideChatDock bottomOffset={bottomOffset} />
      {floating.map((room, index) => (
        <FloatingSideChat
          key={room.id}
          room={room}
          stackIndex={index}
          otherIds={floating.filter((r) => r.id !== room.id).map((r) => r.id)}
          focused={rooms.focusedId === room.id}
        />
      ))}
    </>
  );
}
