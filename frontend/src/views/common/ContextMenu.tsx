// The small menu of the path, link and command menus and of other views:
// shown at a point, kept inside the window, closed by a press outside or
// Escape; an item with `confirm` first asks "Yes" or "No".
import { useEffect, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { createPortal } from 'react-dom';

export interface ContextMenuAction {
  type?: 'item';
  label: string;
  icon?: ReactNode;
  shortcut?: string;
  danger?: boolean;
  disabled?: boolean;
  /** Ask first: the text shown (or an object with a `label`); an empty label reads "Delete?". */
  confirm?: string | { label?: string };
  action: () => void;
}

export interface ContextMenuSeparator {
  type: 'separator';
}

export type ContextMenuItem = ContextMenuAction | ContextMenuSeparator;

const EDGE = 4;

/** Where the menu goes: moved left by its width past the right edge, up by its height past the bottom, at least 4 px in. */
export function placeMenu(input: { x: number; y: number; width: number; height: number; viewportWidth: number; viewportHeight: number }) {
  let left = input.x;
  let top = input.y;
  if (left + input.width > input.viewportWidth) left -= input.width;
  if (top + input.height > input.viewportHeight) top -= input.height;
  return { left: Math.max(EDGE, left), top: Math.max(EDGE, top) };
}

export function confirmLabel(confirm: ContextMenuAction['confirm']): string {
  const text = typeof confirm === 'string' ? confirm : (confirm?.label ?? '');
  return text.trim() ? text : 'Delete?';
}

/** The point a menu opened from the keyboard shows at: just below the element. */
export function pointBelow(element: Element): { x: number; y: number } {
  const box = element.getBoundingClientRect();
  return { x: box.left, y: box.bottom };
}

/**
 * The placement and dismissal every menu at a point shares: the menu is placed inside the window
 * (again when one of `deps` changes), and a press outside it or Escape calls `onClose`.
 */
export function useMenuAtPoint(x: number, y: number, onClose: () => void, deps: readonly unknown[] = []) {
  const ref = useRef<HTMLDivElement | null>(null);
  const [position, setPosition] = useState({ left: x, top: y });

  useLayoutEffect(() => {
    const box = ref.current?.getBoundingClientRect();
    setPosition(
      placeMenu({ x, y, width: box?.width ?? 0, height: box?.height ?? 0, viewportWidth: window.innerWidth, viewportHeight: window.innerHeight }),
    );
    // `deps` name what else changes the menu's size.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [x, y, ...deps]);

  useEffect(() => {
    const onPress = (event: MouseEvent) => {
      if (ref.current && !ref.current.contains(event.target as Node)) onClose();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') onClose();
    };
    document.addEventListener('mousedown', onPress, true);
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('mousedown', onPress, true);
      document.removeEventListener('keydown', onKey);
    };
  }, [onClose]);

  return { ref, style: { left: position.left, top: position.top } };
}

export interface ContextMenuProps {
  x: number;
  y: number;
  items: ContextMenuItem[];
  onClose: () => void;
  /** Opens straight as a confirmation of this item ("No" then closes). */
  confirmItem?: ContextMenuAction;
  label?: string;
}

export function ContextMenu({ x, y, items, onClose, confirmItem, label }: ContextMenuProps) {
  const [asking, setAsking] = useState<ContextMenuAction | null>(confirmItem ?? null);
  const menu = useMenuAtPoint(x, y, onClose, [asking]);

  const choose = (item: ContextMenuAction) => {
    if (item.disabled) return;
    if (item.confirm !== undefined && asking !== item) {
      setAsking(item);
      return;
    }
    setAsking(null);
    item.action();
    onClose();
  };

  const body = asking ? (
    <div className="context-menu-confirm">
      <span className="context-menu-question">{confirmLabel(asking.confirm)}</span>
      <button type="button" role="menuitem" className="context-menu-item context-menu-danger" onClick={() => choose(asking)}>
        Yes
      </button>
      <button type="button" role="menuitem" className="context-menu-item" onClick={() => (confirmItem ? onClose() : setAsking(null))}>
        No
      </button>
    </div>
  ) : (
    items.map((item, index) =>
      item.type === 'separator' ? (
        <div key={`separator-${index}`} role="separator" className="context-menu-separator" />
      ) : (
        <button
          key={`${item.label}-${index}`}
          type="button"
          role="menuitem"
          className={`context-menu-item${item.danger ? ' context-menu-danger' : ''}`}
          disabled={item.disabled}
          onClick={() => choose(item)}
        >
          {item.icon && <span className="context-menu-icon">{item.icon}</span>}
          <span className="context-menu-label">{item.label}</span>
          {item.shortcut && <span className="context-menu-shortcut">{item.shortcut}</span>}
        </button>
      ),
    )
  );

  return createPortal(
    <div ref={menu.ref} className="context-menu" role="menu" aria-label={label} style={menu.style}>
      {body}
    </div>,
    document.body,
  );
}
