// The head of the folder's chat list: its heading (dragged to size the dock,
// double-clicked to fold it), search, the archive, a new chat and the fold
// button.
import type { PointerEvent as ReactPointerEvent } from 'react';

export function HistoryDockHeader({
  drawer,
  collapsed,
  anyArchived,
  archiveOpen,
  onPointerDown,
  onToggleCollapse,
  onToggleSearch,
  onToggleArchive,
  onNewChat,
}: {
  drawer: boolean;
  collapsed: boolean;
  anyArchived: boolean;
  archiveOpen: boolean;
  onPointerDown: (event: ReactPointerEvent) => void;
  onToggleCollapse: () => void;
  onToggleSearch: () => void;
  onToggleArchive: () => void;
  onNewChat: () => void;
}) {
  return (
    <div className="history-dock-header" onPointerDown={onPointerDown} onDoubleClick={() => !drawer && onToggleCollapse()} style={{ cursor: drawer ? undefined : 'row-resize' }}>
      <span className="history-dock-heading">Chats in this folder</span>
      <button type="button" className="history-dock-button" aria-label="Search chats in this folder" title="Search chats in this folder" onClick={() => onToggleSearch()}>
        ⌕
      </button>
      {anyArchived && (
        <button type="button" className="history-dock-button" onClick={() => onToggleArchive()}>
          {archiveOpen ? 'Close archive' : 'Open archive'}
        </button>
      )}
      <button type="button" className="history-dock-button" onClick={() => onNewChat()}>
        New chat
      </button>
      {!drawer && (
        <button type="button" className="history-dock-button" aria-label={collapsed ? 'Expand chats' : 'Collapse chats'} onClick={onToggleCollapse}>
          {collapsed ? '▴' : '▾'}
        </button>
      )}
    </div>
  );
}
