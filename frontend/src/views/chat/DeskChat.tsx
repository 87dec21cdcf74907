// The desk chat of the classic layout: the chat shown in the window's main
// lane, with its chat menu (font, zoom, "+ New Chat").
import { useState, type MouseEvent as ReactMouseEvent } from 'react';

import { useWindowView } from '../../lanes/windowView';
import type { Snippet } from '../../snippets/snippetCommands';
import { useOptionalSideChatRooms } from '../../chat/sideChatRooms';
import { useThreadSelector } from '../../threads/threadStore';
import { useOptionalWorkspaceBrainActions } from '../../threads/WorkspaceBrainProvider';
import { ChatLane } from './lazyChatLane';
import { ChatMenu } from './ChatMenu';
import { useChatMenuItems } from './useChatMenuItems';
import { useEscapeStopsTurn } from './escapeStopsTurn';

export function DeskChat({ onSnippetAdded }: { onSnippetAdded?: (snippet: Snippet) => void }) {
  const view = useWindowView();
  const title = useThreadSelector((s) => (s.activeThread && typeof s.activeThread.title === 'string' ? s.activeThread.title : ''));
  const rooms = useOptionalSideChatRooms();
  const brain = useOptionalWorkspaceBrainActions();
  const [menuAt, setMenuAt] = useState<{ x: number; y: number } | null>(null);
  useEscapeStopsTurn(view.deskChatId);

  const items = useChatMenuItems(() => {
    if (brain) brain.createNewThread().catch((error) => console.warn('[desktop] new chat failed:', error));
    else void rooms?.openMainChat();
  });

  const onContextMenu = (event: ReactMouseEvent) => {
    if ((event.target as Element).closest('button, input, textarea, a')) return;
    if (window.getSelection()?.toString().trim()) return;
    event.preventDefault();
    setMenuAt({ x: event.clientX, y: event.clientY });
  };

  return (
    <div className="desk-chat" data-testid="desk-chat" data-chat-id={view.deskChatId} onContextMenu={onContextMenu}>
      {view.deskChatId ? (
        <ChatLane chatId={view.deskChatId} surface="desk" title={title || 'New Chat'} onSnippetAdded={onSnippetAdded} />
      ) : (
        <p className="chat-body-empty">Open a folder to start a chat.</p>
      )}
      {menuAt && <ChatMenu x={menuAt.x} y={menuAt.y} items={items} label="Chat menu" onClose={() => setMenuAt(null)} />}
    </div>
  );
}
