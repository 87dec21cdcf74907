// The chat area of the app shell: the split-view columns, or the desk chat
// with the side chats floating over it and the dock of the side chats; the
// chat's tool buttons, the history drawer and the snippet toolbar and toast.
import { useCallback, useEffect, useRef, useState, type RefObject } from 'react';

import { isDesktopShell } from '../../core/bridge';
import { lazyPartInPlace } from '../../core/lazyPart';
import { ChatProviderGate } from '../settings/ChatProviderGate';
import { useWindowView } from '../../lanes/windowView';
import type { Snippet } from '../../snippets/snippetCommands';
import { signalSnippetsRevision } from '../../snippets/snippetCommands';
import { ChatToolStrip } from './ChatToolStrip';
import { DeskChat } from './DeskChat';
import { dockBottomOffset } from './sideChats/dockRail';
import { SnippetSelection, SnippetToastView, useSnippetToast } from './snippets/SnippetSelection';
import { observeSizeNextFrame } from '../common/observeSize';
import { useHistoryDrawerOpen } from './history/historyDrawer';

// The split columns, the side chats' host and the history drawer show on a person's asking (a layout, a
// side chat, the drawer opened): each loads as a chunk of its own, asked for as it first mounts (the
// drawer once it is asked for).
const SplitColumns = lazyPartInPlace(() => import('./columns/SplitColumns').then((module) => ({ default: module.SplitColumns })));
const SideChatHost = lazyPartInPlace(() => import('./sideChats/FloatingSideChat').then((module) => ({ default: module.SideChatHost })));
const HistoryDrawer = lazyPartInPlace(() => import('./history/ThreadHistoryDock').then((module) => ({ default: module.HistoryDrawer })));

/** The dock's distance from the bottom: beside the desk composer's Send button, above the first column's composer in split view. */
function useDockOffset(bodyRef: RefObject<HTMLElement> | null, split: boolean): number {
  const [offset, setOffset] = useState(48);
  useEffect(() => {
    const body = bodyRef?.current;
    if (!body) return undefined;
    const measure = () => {
      const box = body.getBoundingClientRect();
      const column = split ? body.querySelector('.chat-composer')?.getBoundingClientRect() : null;
      if (column) {
        setOffset(Math.max(12, Math.round(box.bottom - column.top + 6)));
        return;
      }
      const send = body.querySelector('[data-send-button]');
      const reference = send ?? body.querySelector('.chat-composer');
      const refBox = reference?.getBoundingClientRect();
      setOffset(dockBottomOffset(box.bottom, refBox ? refBox.top + refBox.height / 2 : null));
    };
    // The composer the dock sits by is watched for its size; in split view the first column's
    // composer shows only once its chat's folder is read, and goes with its column, so the dock
    // follows whichever composer is there now.
    let watched: Element | null = body.querySelector('.chat-composer');
    let stopWatching = observeSizeNextFrame([body, watched], measure);
    const follow = () => {
      if (watched?.isConnected) return;
      const composer = body.querySelector('.chat-composer');
      if (composer === watched) return;
      watched = composer;
      stopWatching();
      stopWatching = observeSizeNextFrame([body, composer], measure);
      measure();
    };
    const comings = split ? new MutationObserver(follow) : null;
    comings?.observe(body, { childList: true, subtree: true });
    measure();
    window.addEventListener('resize', measure);
    return () => {
      window.removeEventListener('resize', measure);
      comings?.disconnect();
      stopWatching();
    };
  }, [bodyRef, split]);
  return offset;
}

export function ChatBody() {
  const view = useWindowView();
  const split = view.layout === 'columns' && isDesktopShell();
  // A ref, not state: the body is in the shell's first commit, which then sets no state to render again.
  const body = useRef<HTMLDivElement | null>(null);
  // Only the desktop's side chats sit by the dock: the browser edition measures nothing for it.
  const offset = useDockOffset(isDesktopShell() ? body : null, split);
  const toast = useSnippetToast();
  const [undoing, setUndoing] = useState(false);
  const historyAsked = useHistoryDrawerOpen();
  const onSnippetAdded = useCallback(
    (snippet?: Snippet) => {
      signalSnippetsRevision();
      if (snippet && !split) {
        toast.show(snippet);
      }
    },
    [split, toast],
  );

  return (
    <div className="chat-body" data-region="chat-body" data-layout={split ? 'columns' : 'classic'} ref={body}>
      {/* Mount point of the model settings: the start view while no provider is connected. */}
      <ChatProviderGate chatId={view.deskChatId}>{split ? <SplitColumns /> : <DeskChat onSnippetAdded={onSnippetAdded} />}</ChatProviderGate>
      {isDesktopShell() && <SideChatHost bottomOffset={offset} classic={!split} />}
      <ChatToolStrip />
      {historyAsked && <HistoryDrawer />}
      {isDesktopShell() && <SnippetSelection conversationId={view.deskChatId} showToast={!split} />}
      {toast.toast && <SnippetToastView snippet={toast.toast} undoing={undoing} setUndoing={setUndoing} onClose={toast.close} />}
    </div>
  );
}
