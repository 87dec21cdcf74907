// A run's menu in the sidebar: "Copy task", "Archive" and "Delete" (which
// asks once more), placed under its button and following it while the page
// scrolls or the window changes size.
import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { createPortal } from 'react-dom';

import { MENU_WIDTH, runMenuPlacement } from './sidebarTexts';

/** How long "Copied" shows before the menu closes. */
const COPIED_MS = 700;

export function RunMenu({
  anchor,
  canCopy,
  onCopy,
  onArchive,
  onDelete,
  onClose,
}: {
  anchor: HTMLElement;
  canCopy: boolean;
  onCopy: () => void;
  onArchive: () => void;
  onDelete: () => void;
  onClose: () => void;
}) {
  const menu = useRef<HTMLDivElement | null>(null);
  const [place, setPlace] = useState<{ left: number; top: number } | null>(null);
  const [confirming, setConfirming] = useState(false);
  const [copied, setCopied] = useState(false);
  const latestClose = useRef(onClose);
  latestClose.current = onClose;

  useLayoutEffect(() => {
    const measure = () => {
      const box = anchor.getBoundingClientRect();
      const next = runMenuPlacement(box, { width: window.innerWidth, height: window.innerHeight });
      setPlace({ left: next.left, top: next.top });
    };
    measure();
    window.addEventListener('resize', measure);
    window.addEventListener('scroll', measure, true);
    return () => {
      window.removeEventListener('resize', measure);
      window.removeEventListener('scroll', measure, true);
    };
  }, [anchor]);

  useEffect(() => {
    const onPress = (event: MouseEvent) => {
      const target = event.target as Node | null;
      if (menu.current?.contains(target) || anchor.contains(target)) return;
      latestClose.current();
    };
    const onKey = (event: KeyboardEvent) => event.key === 'Escape' && latestClose.current();
    document.addEventListener('mousedown', onPress);
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('mousedown', onPress);
      document.removeEventListener('keydown', onKey);
    };
  }, [anchor]);

  useEffect(() => {
    if (!copied) return undefined;
    const timer = setTimeout(() => latestClose.current(), COPIED_MS);
    return () => clearTimeout(timer);
  }, [copied]);

  return createPortal(
    <div
      ref={menu}
      className="roduzazed-run-menu"
      role="menu"
      aria-label="Run actions"
      style={{ position: 'fixed', width: `${MENU_WIDTH}px`, left: place?.left ?? 0, top: place?.top ?? 0, visibility: place ? 'visible' : 'hidden' }}
    >
      {confirming ? (
        <>
          <button type="button" role="menuitem" className="roduzazed-menu-item roduzazed-menu-danger" onClick={onDelete}>
            Confirm delete
          </button>
          <button type="button" role="menuitem" className="roduzazed-menu-item" onClick={() => setConfirming(false)}>
            Cancel
          </button>
        </>
      ) : (
        <>
          {canCopy && (
            <button
              type="button"
              role="menuitem"
              className="roduzazed-menu-item"
              onClick={() => {
                if (copied) return;
                onCopy();
                setCopied(true);
              }}
            >
              {copied ? 'Copied' : 'Copy task'}
            </button>
          )}
          <button type="button" role="menuitem" className="roduzazed-menu-item" onClick={onArchive}>
            Archive
          </button>
          <button type="button" role="menuitem" className="roduzazed-menu-item roduzazed-menu-danger" onClick={() => setConfirming(true)}>
            Delete
          </button>
        </>
      )}
    </div>,
    document.body,
  );
}
