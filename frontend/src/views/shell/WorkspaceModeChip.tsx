// The workspace header's mode chip: on the desktop it reads "Local Desktop", and its menu holds
// that one entry (the tunnel entries belong to the page outside the desktop).
import { useEffect, useRef, useState } from 'react';

export const LOCAL_DESKTOP_MODE = 'Local Desktop';

/** The chip's text for a desktop window, or null when the chip does not show. */
export function desktopModeLabel(state: { desktop: boolean; linkStatus: string; bound: boolean }): string | null {
  if (!state.desktop) return null;
  if (state.linkStatus === 'desktop') return LOCAL_DESKTOP_MODE;
  const linked = ['connecting', 'waiting', 'connected'].includes(state.linkStatus);
  return state.bound && !linked ? LOCAL_DESKTOP_MODE : null;
}

export function WorkspaceModeChip({ label }: { label: string }) {
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement | null>(null);

  useEffect(() => {
    if (!open) return undefined;
    const onPress = (event: MouseEvent) => {
      if (!box.current?.contains(event.target as Node | null)) setOpen(false);
    };
    const onKey = (event: KeyboardEvent) => event.key === 'Escape' && setOpen(false);
    document.addEventListener('mousedown', onPress);
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('mousedown', onPress);
      document.removeEventListener('keydown', onKey);
    };
  }, [open]);

  return (
    <div className="workspace-mode-chip" ref={box}>
      <button
        type="button"
        className="chrome-button"
        data-testid="workspace-mode-chip"
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen((was) => !was)}
      >
        {label}
      </button>
      {open && (
        <div className="workspace-mode-menu brand-menu" role="menu">
          <button type="button" className="brand-menu-item" role="menuitemradio" aria-checked="true" onClick={() => setOpen(false)}>
            {LOCAL_DESKTOP_MODE}
          </button>
        </div>
      )}
    </div>
  );
}
