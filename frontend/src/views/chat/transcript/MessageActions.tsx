// The actions of a message: copy (a check for 1500 ms), read aloud, rewind,
// and delete behind a small "Delete?" popover kept inside the window.
import { createContext, useContext, useEffect, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { createPortal } from 'react-dom';

import { copyText } from '../../common/clipboard';
import { Icon } from '../icons';
import type { SpeechState } from './navigation/readAloud';

export interface FeedViewContextValue {
  chatId: string;
  laneForm: boolean;
  root: string;
  roduzazedLocked: boolean;
  speech: { enabled: boolean; state: SpeechState; toggle(messageId: string, text: string): void };
  deleteMessage?(messageId: string): void;
  rewindToMessage?(messageId: string): void;
}

export const FeedViewContext = createContext<FeedViewContextValue>({
  chatId: '',
  laneForm: false,
  root: '',
  roduzazedLocked: false,
  speech: { enabled: false, state: { status: 'idle', messageId: '', error: '' }, toggle: () => {} },
});

export const useFeedView = () => useContext(FeedViewContext);

export function CopyButton({ text, label = 'Copy message' }: { text: string; label?: string }) {
  const [copied, setCopied] = useState(false);
  useEffect(() => {
    if (!copied) return undefined;
    const timer = setTimeout(() => setCopied(false), 1500);
    return () => clearTimeout(timer);
  }, [copied]);
  return (
    <button type="button" className="message-action" title={label} aria-label={label} onClick={() => void copyText(text).then(() => setCopied(true))}>
      <Icon name={copied ? 'check' : 'copy'} />
    </button>
  );
}

/** Where the popover goes: below the button, above when it would leave the window, 8 px inside. */
export function placePopover(anchor: { left: number; top: number; bottom: number }, size: { width: number; height: number }, viewport: { width: number; height: number }) {
  let top = anchor.bottom + 4;
  if (top + size.height > viewport.height - 8) top = anchor.top - size.height - 4;
  const left = Math.min(Math.max(8, anchor.left), viewport.width - size.width - 8);
  return { left, top: Math.max(8, top) };
}

function DeleteButton({ onDelete, onOpenChange }: { onDelete(): void; onOpenChange(open: boolean): void }) {
  const [open, setOpen] = useState(false);
  const button = useRef<HTMLButtonElement | null>(null);
  const pop = useRef<HTMLDivElement | null>(null);
  const [at, setAt] = useState({ left: 0, top: 0 });
  useEffect(() => onOpenChange(open), [open, onOpenChange]);
  useLayoutEffect(() => {
    if (!open || !button.current) return;
    const box = button.current.getBoundingClientRect();
    setAt(placePopover(box, { width: 168, height: pop.current?.offsetHeight ?? 64 }, { width: window.innerWidth, height: window.innerHeight }));
  }, [open]);
  useEffect(() => {
    if (!open) return undefined;
    const onKey = (event: KeyboardEvent) => event.key === 'Escape' && setOpen(false);
    const onDown = (event: MouseEvent) => {
      if (!pop.current?.contains(event.target as Node) && !button.current?.contains(event.target as Node)) setOpen(false);
    };
    window.addEventListener('keydown', onKey);
    window.addEventListener('mousedown', onDown);
    return () => {
      window.removeEventListener('keydown', onKey);
      window.removeEventListener('mousedown', onDown);
    };
  }, [open]);
  return (
    <>
      <button ref={button} type="button" className="message-action" title="Delete" aria-label="Delete" onClick={() => setOpen((value) => !value)}>
        <Icon name="close" />
      </button>
      {/* On the page's body: a feed block contains its layout (and a virtual row is moved by a
          transform), either of which would place a fixed box against the block, not the window. */}
      {open && createPortal(
        <div ref={pop} className="message-delete-popover" role="dialog" aria-label="Delete message" style={{ left: at.left, top: at.top, width: 168 }}>
          <span>Delete?</span>
          <button
            type="button"
            onClick={() => {
              setOpen(false);
              onDelete();
            }}
          >
            Yes
          </button>
          <button type="button" onClick={() => setOpen(false)}>
            No
          </button>
        </div>,
        document.body,
      )}
    </>
  );
}

export function MessageActions({ children, copyText, messageId, readText, rewind }: { children?: ReactNode; copyText: string; messageId: string; readText?: string; rewind?: boolean }) {
  const view = useFeedView();
  const [popover, setPopover] = useState(false);
  const reading = view.speech.state.messageId === messageId && (view.speech.state.status === 'speaking' || view.speech.state.status === 'loading');
  return (
    <div className={`message-actions${popover ? ' message-actions-open' : ''}`}>
      {children}
      <CopyButton text={copyText} />
      {readText !== undefined && view.speech.enabled && readText.trim() && !view.roduzazedLocked && (
        <button type="button" className="message-action" title={reading ? 'Stop reading' : 'Read aloud'} aria-label={reading ? 'Stop reading' : 'Read aloud'} onClick={() => view.speech.toggle(messageId, readText)}>
          <Icon name={reading ? 'stopSquare' : 'speaker'} />
        </button>
      )}
      {rewind && !view.roduzazedLocked && view.rewindToMessage && (
        <button type="button" className="message-action" title="Rewind to here" aria-label="Rewind to here" onClick={() => view.rewindToMessage?.(messageId)}>
          <Icon name="rewind" />
        </button>
      )}
      {!view.roduzazedLocked && view.deleteMessage && <DeleteButton onDelete={() => view.deleteMessage?.(messageId)} onOpenChange={setPopover} />}
    </div>
  );
}
