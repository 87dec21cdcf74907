// The workspace header's mode chip: on the desktop it reads "Local Desktop", and its menu holds
// that one entry; outside the desktop it shows while a local tunnel link is made or held
// ("Connecting..." or "Local Tunnel"), and its "Local Desktop" entry leaves the tunnel.
import { useEffect, useRef, useState } from 'react';

export const LOCAL_DESKTOP_MODE = 'Local Desktop';
export const TUNNEL_CONNECTING_MODE = 'Connecting...';
export const LOCAL_TUNNEL_MODE = 'Local Tunnel';

/** The chip's text for a tunnel link of the browser edition, or null without one. */
export function tunnelModeLabel(state: { desktop: boolean; linkStatus: string }): string | null {
  if (state.desktop) return null;
  if (state.linkStatus === 'connecting' || state.linkStatus === 'waiting') return TUNNEL_CONNECTING_MODE;
  if (state.linkStatus === 'connected' || state.linkStatus === 'error') return LOCAL_TUNNEL_MODE;
  return null;
}

/** The chip's text for a desktop window, or null when the chip does not show. */
export function desktopModeLabel(state: { desktop: boolean; linkStatus: string; bound: boolean }): string | null {
  if (!state.desktop) return null;
  if (state.linkStatus === 'desktop') return LOCAL_DESKTOP_MODE;
  const linked = ['connecting', 'waiting', 'connected'].includes(state.linkStatus);
  return state.bound && !linked ? LOCAL_DESKTOP_MODE : null;
}

export function WorkspaceModeChip({ label, onLocalDesktop }: { label: string; onLocalDesktop?: () => void }) {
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
          <button
            type="button"
            className="brand-menu-item"
            role="menuitemradio"
            aria-checked={label === LOCAL_DESKTOP_MODE}
            onClick={() => {
              setOpen(false);
              onLocalDesktop?.();
            }}
          >
            {LOCAL_DESKTOP_MODE}
          </button>
        </div>
      )}
    </div>
  );
}
