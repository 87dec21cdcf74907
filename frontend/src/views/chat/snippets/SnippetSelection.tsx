// Over selected chat text: a small toolbar with "Copy" and "Save to
// Snippets"; after saving, a toast with "Undo" and "Open".
import { useCallback, useEffect, useRef, useState } from 'react';

import { archiveSnippet, requestOpenSnippets, signalSnippetsRevision, stashSnippet, type Snippet } from '../../../snippets/snippetCommands';
import { toolbarPlacement } from '../../../snippets/snippetText';
import { copyText } from '../../common/clipboard';

const TOAST_MS = 5200;
const FEED_SELECTOR = '.vantor-chat-feed-scroll, .vantor-chat-feed-wrap';

interface CountedSelection {
  text: string;
  messageId: string | null;
  box: { left: number; top: number; width: number; bottom: number };
}

function elementOf(node: Node | null): Element | null {
  if (!node) return null;
  return node.nodeType === Node.ELEMENT_NODE ? (node as Element) : node.parentElement;
}

/** The page's selection when it counts: not collapsed, not blank, both ends in one chat feed, with a size. */
export function readCountedSelection(selection: Selection | null): CountedSelection | null {
  if (!selection || selection.isCollapsed || selection.rangeCount === 0) return null;
  const text = selection.toString();
  if (!text.trim()) return null;
  const start = elementOf(selection.anchorNode);
  const end = elementOf(selection.focusNode);
  const feed = start?.closest(FEED_SELECTOR);
  if (!feed || feed !== end?.closest(FEED_SELECTOR)) return null;
  const rect = selection.getRangeAt(0).getBoundingClientRect();
  if (!rect || (rect.width === 0 && rect.height === 0)) return null;
  const startMessage = start?.closest('[data-msg-id]');
  const messageId = startMessage && startMessage === end?.closest('[data-msg-id]') ? startMessage.getAttribute('data-msg-id') : null;
  return { text, messageId, box: { left: rect.left, top: rect.top, width: rect.width, bottom: rect.bottom } };
}

export function SnippetSelection({ conversationId, showToast }: { conversationId: string; showToast: boolean }) {
  const [bar, setBar] = useState<CountedSelection | null>(null);
  const [toast, setToast] = useState<Snippet | null>(null);
  const [undoing, setUndoing] = useState(false);
  const toastTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const barRef = useRef<HTMLDivElement | null>(null);

  const openToast = useCallback((snippet: Snippet) => {
    if (toastTimer.current) clearTimeout(toastTimer.current);
    setToast(snippet);
    toastTimer.current = setTimeout(() => setToast(null), TOAST_MS);
  }, []);

  useEffect(() => {
    const look = (event?: MouseEvent) => {
      if (event && event.button === 2) return;
      if (event && barRef.current?.contains(event.target as Node)) return;
      setBar(readCountedSelection(window.getSelection()));
    };
    const onMouseUp = (event: MouseEvent) => look(event);
    const onKeyUp = () => look();
    const hide = () => setBar(null);
    const onSelection = () => {
      if (window.getSelection()?.isCollapsed) setBar(null);
    };
    const onContext = () => {
      if (readCountedSelection(window.getSelection())) setBar(null);
    };
    document.addEventListener('mouseup', onMouseUp);
    document.addEventListener('keyup', onKeyUp);
    document.addEventListener('scroll', hide, true);
    window.addEventListener('resize', hide);
    document.addEventListener('selectionchange', onSelection);
    document.addEventListener('contextmenu', onContext);
    return () => {
      document.removeEventListener('mouseup', onMouseUp);
      document.removeEventListener('keyup', onKeyUp);
      document.removeEventListener('scroll', hide, true);
      window.removeEventListener('resize', hide);
      document.removeEventListener('selectionchange', onSelection);
      document.removeEventListener('contextmenu', onContext);
    };
  }, []);

  useEffect(() => () => {
    if (toastTimer.current) clearTimeout(toastTimer.current);
  }, []);

  const clear = () => {
    setBar(null);
    window.getSelection()?.removeAllRanges();
  };

  const place = bar ? toolbarPlacement(bar.box, window.innerWidth) : null;

  return (
    <>
      {bar && place && (
        <div
          ref={barRef}
          className="snippet-selection-bar"
          role="toolbar"
          aria-label="Selection actions"
          style={{ left: place.left, top: place.top }}
          onMouseDown={(event) => event.preventDefault()}
        >
          <button
            type="button"
            aria-label="Copy selection"
            onClick={() => {
              const text = bar.text;
              void copyText(text).finally(clear);
            }}
          >
            Copy
          </button>
          <button
            type="button"
            aria-label="Save selection to snippets"
            onClick={() => {
              const { text, messageId } = bar;
              clear();
              stashSnippet({ content: text, note: '', conversationId: conversationId || null, messageId, sourceRole: messageId ? 'assistant' : 'user', agentVisible: true }).then(
                (snippet) => {
                  signalSnippetsRevision();
                  if (showToast) openToast(snippet);
                },
                () => {},
              );
            }}
          >
            Save to Snippets
          </button>
        </div>
      )}
      {toast && <SnippetToastView snippet={toast} undoing={undoing} setUndoing={setUndoing} onClose={() => setToast(null)} />}
    </>
  );
}

export function SnippetToastView({ snippet, undoing, setUndoing, onClose }: { snippet: Snippet; undoing: boolean; setUndoing: (on: boolean) => void; onClose: () => void }) {
  return (
    <div className="snippet-toast" role="status">
      <span>Saved to snippets</span>
      <button
        type="button"
        disabled={undoing}
        onClick={() => {
          setUndoing(true);
          archiveSnippet(snippet.id)
            .then(() => signalSnippetsRevision(), () => {})
            .finally(() => {
              setUndoing(false);
              onClose();
            });
        }}
      >
        {undoing ? 'Undoing…' : 'Undo'}
      </button>
      <button type="button" onClick={() => requestOpenSnippets()}>
        Open
      </button>
      <button type="button" aria-label="Dismiss" className="snippet-toast-close" onClick={onClose}>
        ×
      </button>
    </div>
  );
}

/** The toast after a snippet was added in the single-chat view. */
export function useSnippetToast(): { toast: Snippet | null; show: (snippet: Snippet) => void; close: () => void } {
  const [toast, setToast] = useState<Snippet | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => {
    if (timer.current) clearTimeout(timer.current);
  }, []);
  const show = useCallback((snippet: Snippet) => {
    if (timer.current) clearTimeout(timer.current);
    setToast(snippet);
    timer.current = setTimeout(() => setToast(null), TOAST_MS);
  }, []);
  return { toast, show, close: useCallback(() => setToast(null), []) };
}
