// A small menu at a point (the chat lanes' context menus): kept inside the
// window, closed by a press outside or Escape.
import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { createPortal } from 'react-dom';

import type { ChatMenuEntry } from './chatMenu';

export function ChatMenu({ x, y, items, onClose, label }: { x: number; y: number; items: ChatMenuEntry[]; onClose: () => void; label?: string }) {
  const ref = useRef<HTMLDivElement | null>(null);
  const [place, setPlace] = useState({ left: x, top: y });
  useLayoutEffect(() => {
    const box = ref.current?.getBoundingClientRect();
    const width = box?.width ?? 0;
    const height = box?.height ?? 0;
    setPlace({
      left: Math.max(4, x + width > window.innerWidth ? x - width : x),
      top: Math.max(4, y + height > window.innerHeight ? y - height : y),
    });
  }, [x, y]);
  useEffect(() => {
    const onPress = (event: MouseEvent) => {
      if (ref.current && !ref.current.contains(event.target as Node)) onClose();
    };
    const onKey = (event: KeyboardEvent) => event.key === 'Escape' && onClose();
    document.addEventListener('mousedown', onPress, true);
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('mousedown', onPress, true);
      document.removeEventListener('keydown', onKey);
    };
  }, [onClose]);
  return createPortal(
    <div ref={ref} className="chat-menu" role="menu" aria-label={label} style={{ left: place.left, top: place.top }}>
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
