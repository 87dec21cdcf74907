// A dialog above the page on a dimmed backdrop. A click closes it only when both the press and the
// release happen on the backdrop itself; Escape closes it too.
import { useEffect, useRef, type ReactNode } from 'react';
import { createPortal } from 'react-dom';

import { BrandMark } from '../common/BrandMark';

// The open dialogs, innermost last: Escape closes only the innermost.
const openDialogs: object[] = [];

export function Modal({ label, onClose, children, className = '' }: { label: string; onClose(): void; children: ReactNode; className?: string }) {
  const pressedOnBackdrop = useRef(false);
  const close = useRef(onClose);
  close.current = onClose;
  useEffect(() => {
    const self = {};
    openDialogs.push(self);
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || openDialogs[openDialogs.length - 1] !== self) return;
      event.preventDefault();
      close.current();
    };
    window.addEventListener('keydown', onKey);
    return () => {
      window.removeEventListener('keydown', onKey);
      openDialogs.splice(openDialogs.indexOf(self), 1);
    };
  }, []);
  // Above the whole page, outside the region that opened it (and its styles).
  return createPortal(
    <div
      className="settings-backdrop"
      onMouseDown={(event) => {
        pressedOnBackdrop.current = event.target === event.currentTarget;
      }}
      onMouseUp={(event) => {
        if (pressedOnBackdrop.current && event.target === event.currentTarget) onClose();
        pressedOnBackdrop.current = false;
      }}
    >
      <div className={`settings-dialog ${className}`} role="dialog" aria-modal="true" aria-label={label}>
        {children}
      </div>
    </div>,
    document.body,
  );
}

export function DialogHeader({ word, onClose }: { word: string; onClose(): void }) {
  return (
    <div className="settings-dialog-header">
      <span className="settings-brand">
        <BrandMark size={16} />
        <span className="settings-brand-word">{word}</span>
      </span>
      <button type="button" className="settings-close" title="Close" aria-label="Close" onClick={onClose}>
        ×
      </button>
    </div>
  );
}
