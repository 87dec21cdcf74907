// The feed's menu for a text selection that lies wholly inside it: "Copy",
// and "Read selection" when speech is on with an OpenRouter key. Without a
// selection the lane's own menu (font, zoom, its entries) answers.
import { useEffect, useState } from 'react';

import { ContextMenu, type ContextMenuItem } from '../../../common/ContextMenu';
import { copyText } from '../../../common/clipboard';

export function FeedSelectionMenu({ container, canRead, onRead }: { container: React.RefObject<HTMLElement | null>; canRead: boolean; onRead(text: string): void }) {
  const [menu, setMenu] = useState<{ x: number; y: number; text: string } | null>(null);
  useEffect(() => {
    const box = container.current;
    if (!box) return undefined;
    const onMenu = (event: MouseEvent) => {
      if ((event.target as Element | null)?.closest('button, input, textarea, a, [data-own-menu]')) return;
      const selection = window.getSelection();
      const text = selection?.toString().trim() ?? '';
      if (!text || !selection || selection.rangeCount === 0) return;
      const range = selection.getRangeAt(0);
      if (!box.contains(range.startContainer) || !box.contains(range.endContainer)) return;
      event.preventDefault();
      event.stopPropagation();
      setMenu({ x: event.clientX, y: event.clientY, text });
    };
    box.addEventListener('contextmenu', onMenu);
    return () => box.removeEventListener('contextmenu', onMenu);
  }, [container]);
  if (!menu) return null;
  const items: ContextMenuItem[] = [{ label: 'Copy', action: () => void copyText(menu.text) }];
  if (canRead) items.push({ label: 'Read selection', action: () => onRead(menu.text) });
  return <ContextMenu x={menu.x} y={menu.y} items={items} onClose={() => setMenu(null)} label="Feed menu" />;
}
