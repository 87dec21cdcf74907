// The head of a floating side chat: its title (renamed in place), what it
// runs, and its buttons (pause, dock to the rail, archive, more); dragging it
// moves the panel.
import type { PointerEvent as ReactPointerEvent } from 'react';

import { useSideChatRooms } from '../../../chat/sideChatRooms';
import type { Room } from '../../../chat/roomsState';
import type { RoomRun } from '../../../roduzazed/roomRun';
import { RoomPauseButton } from './RoomPauseButton';

const TITLE_LIMIT = 80;

export function FloatingSideChatHeader({
  room,
  run,
  subtitle,
  renaming,
  setRenaming,
  saveRename,
  onPointerDown,
  onMore,
}: {
  room: Room;
  run: RoomRun;
  subtitle: string;
  renaming: string | null;
  setRenaming: (title: string | null) => void;
  saveRename: () => void;
  onPointerDown: (event: ReactPointerEvent) => void;
  onMore: (at: { x: number; y: number }) => void;
}) {
  const rooms = useSideChatRooms();
  const roduzazed = room.roduzazedJobId !== '';
  return (
  <header className="side-chat-header" onPointerDown={onPointerDown}>
    {renaming !== null ? (
      <input
        className="side-chat-rename"
        aria-label="Chat title"
        autoFocus
        maxLength={TITLE_LIMIT}
        value={renaming}
        onChange={(event) => setRenaming(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === 'Enter') saveRename();
          if (event.key === 'Escape') setRenaming(null);
        }}
        onBlur={saveRename}
      />
    ) : (
      <button type="button" className="side-chat-title" title="Rename" onClick={() => !roduzazed && setRenaming(room.title)}>
        {roduzazed ? 'Roduzazed' : room.title}
      </button>
    )}
    {subtitle && <span className="side-chat-subtitle">{subtitle}</span>}
    <div className="side-chat-buttons">
      {roduzazed && run.live && <RoomPauseButton jobId={room.roduzazedJobId} />}
      <button type="button" className="side-chat-button" aria-label="Dock to side rail" title="Dock to side rail" onClick={() => rooms.pinSideChat(room.id)}>
        ▁
      </button>
      {!(roduzazed && run.live) && (
        <button type="button" className="side-chat-button" aria-label="Archive" title="Archive" onClick={() => void rooms.archiveSideChat(room.id)}>
          ⤓
        </button>
      )}
      <button
        type="button"
        className="side-chat-button"
        aria-label="More"
        title="More"
        aria-haspopup="menu"
        onClick={(event) => {
          const box = (event.currentTarget as HTMLElement).getBoundingClientRect();
          onMore({ x: box.left, y: box.bottom });
        }}
      >
        ⋯
      </button>
    </div>
  </header>
  );
}
