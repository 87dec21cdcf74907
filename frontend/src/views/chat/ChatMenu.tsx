// A small menu at a point (the chat lanes' context menus): kept inside the
// window, closed by a press outside or Escape.
import { createPortal } from 'react-dom';

import { useMenuAtPoint } from '../common/ContextMenu';
import type { ChatMenuEntry } from './chatMenu';

export function ChatMenu({ x, y, items, onClose, label }: { x: number; y: number; items: ChatMenuEntry[]; onClose: () => void; label?: string }) {
  const menu = useMenuAtPoint(x, y, onClose);
  return createPortal(
    <div ref={menu.ref} className="chat-menu" role="menu" aria-label={label} style={menu.style}>
      {items.map((item, index) =>
        item.type === 'separator' ? (
          <div key={`s${index}`} role="separator" className="chat-menu-separator" />
        ) : (
          <button
            key={`${item.label}-${index}`}
            type="button"
            role="menuitem"
            className={`chat-menu-item${item.danger ? ' chat-menu-danger' : ''}`}
            disabled={item.disabled}
            onClick={() => {
              onClose();
              item.action();
            }}
          >
            <span>{item.label}</span>
            {item.shortcut && <span className="chat-menu-shortcut">{item.shortcut}</span>}
          </button>
        ),
      )}
    </div>,
    document.body,
  );
}
