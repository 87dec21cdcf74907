// The chat surface's floating header: a window drag region holding the brand
// button and its menu, the Remote Control badge in split view, and the
// desktop's update strip.
import { useEffect, useRef, useState } from 'react';

import { openExternalUrl } from '../../workspace/tools/osActions';
import { BrandMark } from '../common/BrandMark';
import { useIsSplitView } from '../../lanes/windowView';
import { RemoteControlBadge } from '../remoteControl/RemoteControlBadge';
import { RemoteControlMenu } from '../remoteControl/RemoteControlMenu';
import { isDesktopShell } from '../../core/bridge';
import { lazyPartInPlace } from '../../core/lazyPart';
import { FeedbackForm } from './feedback/FeedbackForm';
import { UpdateStrip } from './updates/UpdateStrip';

// The pairing sheet loads when first opened.
const PairingSheet = lazyPartInPlace(() => import('../remoteControl/PairingSheet').then((module) => ({ default: module.PairingSheet })));

const MAKER_PAGE = 'https://quorvex.dev/';

export function PrimaryHeader() {
  const [menuOpen, setMenuOpen] = useState(false);
  const [pairingOpen, setPairingOpen] = useState(false);
  const menuRef = useRef<HTMLDivElement | null>(null);
  const splitView = useIsSplitView();

  useEffect(() => {
    if (!menuOpen) return undefined;
    const onPress = (event: MouseEvent) => {
      if (menuRef.current && !menuRef.current.contains(event.target as Node)) setMenuOpen(false);
    };
    const onKey = (event: KeyboardEvent) => event.key === 'Escape' && setMenuOpen(false);
    document.addEventListener('mousedown', onPress);
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('mousedown', onPress);
      document.removeEventListener('keydown', onKey);
    };
  }, [menuOpen]);

  return (
    <header className="primary-header" data-drag-region="true">
      <div className="brand" ref={menuRef}>
        <button
          type="button"
          className="brand-button"
          data-drag-region="false"
          aria-haspopup="menu"
          aria-expanded={menuOpen}
          onClick={() => setMenuOpen((open) => !open)}
        >
          <BrandMark size={18} />
          <span className="brand-word">Quorvex</span>
        </button>
        {menuOpen && (
          <div className="brand-menu" role="menu">
            <button
              type="button"
              role="menuitem"
              className="brand-menu-item"
              onClick={() => {
                setMenuOpen(false);
                openExternalUrl(MAKER_PAGE).catch(() => {});
              }}
            >
              <span>About Quorvex</span>
              <span className="brand-menu-second">Free, local-first, token-efficiency obsessed.</span>
            </button>
            {isDesktopShell() && <FeedbackForm />}
            <RemoteControlMenu
              onOpenPairing={() => {
                setMenuOpen(false);
                setPairingOpen(true);
              }}
            />
          </div>
        )}
      </div>
      {/* In split view the files dock is away: its header's Remote Control badge shows here. */}
      {splitView && <RemoteControlBadge />}
      <UpdateStrip />
      {pairingOpen && <PairingSheet onClose={() => setPairingOpen(false)} />}
    </header>
  );
}
