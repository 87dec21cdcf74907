// Split view: one column per chat of the window view, with dividers between
// them, an "Add chat" button after the last while there are fewer than
// three, and a folder chooser for a column whose chat has no folder.
import { Fragment, useEffect, useReducer, useRef, useState, type MouseEvent as ReactMouseEvent, type PointerEvent as ReactPointerEvent } from 'react';

import { failureText } from '../../../core/bridge';
import { hasThreadFeed, hydrateThreadFeed } from '../../../feed/threadFeeds';
import { columnAdd, columnFocus, pickFolderPath, splitNewChat } from '../../../lanes/laneCommands';
import { useChatLaneBinding } from '../../../lanes/useChatLaneBinding';
import { useWindowView } from '../../../lanes/windowView';
import { useOptionalSideChatRooms } from '../../../chat/sideChatRooms';
import { loadBrainFeed } from '../../../threads/brainCommands';
import { useThreadSelector } from '../../../threads/threadStore';
import { followPointer } from '../../common/pointerDrag';
import { ChatLane } from '../lazyChatLane';
import { ChatMenu } from '../ChatMenu';
import { FolderRailChip } from '../folders/FolderRail';
import { useChatMenuItems } from '../useChatMenuItems';
import { dragDivider } from './columnWidths';
import { firstSplitColumns, splitColumnsReducer } from './splitColumnsState';

const isControl = (target: EventTarget | null) => Boolean((target as Element | null)?.closest?.('button, input, textarea, select, a, [role="menu"]'));

function ColumnChooser({ chatId, onChatOnly }: { chatId: string; onChatOnly: () => void }) {
  const rooms = useOptionalSideChatRooms();
  return (
    <div className="column-chooser" role="group" aria-label="This chat">
      <h3>This chat</h3>
      <p>Open a folder to work in a project, or chat only. No folder.</p>
      <div className="column-chooser-actions">
        <button
          type="button"
          onClick={async () => {
            const folder = await pickFolderPath().catch(() => null);
            if (folder) await rooms?.adoptSideChatFolder(chatId, folder).catch(() => null);
          }}
        >
          Choose Folder
        </button>
        <button
          type="button"
          onClick={async () => {
            onChatOnly();
            await rooms?.adoptSideChatFolder(chatId, '').catch(() => null);
          }}
        >
          Chat Only
        </button>
      </div>
    </div>
  );
}

function Column({ chatId, focused, width, chatOnly, markChatOnly }: { chatId: string; focused: boolean; width: number; chatOnly: boolean; markChatOnly: () => void }) {
  const binding = useChatLaneBinding(chatId);
  const rooms = useOptionalSideChatRooms();
  const title = useThreadSelector((s) => {
    const thread = s.activeThread?.id === chatId ? s.activeThread : (s.threads.find((t) => t.id === chatId) ?? s.threadIndex.find((e) => e.id === chatId));
    return typeof thread?.title === 'string' ? thread.title : '';
  });
  const roomTitle = rooms?.rooms.find((r) => r.id === chatId)?.title;
  const [menuAt, setMenuAt] = useState<{ x: number; y: number } | null>(null);

  const items = useChatMenuItems(
    () => {
      void columnFocus(chatId)
        .then(() => splitNewChat())
        .catch(() => {});
    },
    [
      { label: 'Archive Chat', action: () => void rooms?.archiveSideChat(chatId) },
      { label: 'Delete Chat', danger: true, action: () => void rooms?.deleteSideChat(chatId) },
    ],
  );

  // Until the chat's folder is read the column shows no body: a composer shown
  // meanwhile would give way to the chooser under the person's typing.
  const body = chatOnly || binding.status === 'bound' ? 'lane' : binding.status === 'unbound' ? 'chooser' : 'none';
  return (
    <section
      className="split-column"
      data-testid="split-column"
      data-chat-id={chatId}
      data-focused={focused ? 'true' : 'false'}
      style={{ width: `${width}%` }}
      onPointerDown={(event) => {
        if (!isControl(event.target) && !focused) columnFocus(chatId).catch(() => {});
      }}
      onContextMenu={(event: ReactMouseEvent) => {
        if (isControl(event.target)) return;
        event.preventDefault();
        setMenuAt({ x: event.clientX, y: event.clientY });
      }}
    >
      <header className="split-column-header">
        <span className="split-column-title">{roomTitle || title || 'New Chat'}</span>
        {binding.status === 'bound' && <FolderRailChip chatId={chatId} soldered={hasThreadFeed(chatId)} />}
      </header>
      {body === 'chooser' && <ColumnChooser chatId={chatId} onChatOnly={markChatOnly} />}
      {body === 'lane' && <ChatLane chatId={chatId} surface="split" />}
      {menuAt && <ChatMenu x={menuAt.x} y={menuAt.y} items={items} label="Chat actions" onClose={() => setMenuAt(null)} />}
    </section>
  );
}

export function SplitColumns() {
  const view = useWindowView();
  const columns = view.columns;
  const [{ widths, chatOnly, error }, dispatch] = useReducer(splitColumnsReducer, columns.length, firstSplitColumns);
  const rowRef = useRef<HTMLDivElement | null>(null);
  const key = columns.join('\u0000');

  useEffect(() => {
    dispatch({ type: 'columnsChanged', count: columns.length });
    // The feed of each column's chat is loaded whenever the column list changes.
    for (const id of columns) {
      loadBrainFeed(id).then(
        (items) => hydrateThreadFeed(id, Array.isArray(items) ? items : []),
        () => hydrateThreadFeed(id, []),
      );
    }
    // `key` stands for the list.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key]);

  const onDivider = (index: number) => (event: ReactPointerEvent) => {
    if (event.button !== 0) return;
    event.preventDefault();
    const start = widths;
    const x0 = event.clientX;
    const total = rowRef.current?.getBoundingClientRect().width || window.innerWidth;
    followPointer((move) => dispatch({ type: 'resized', widths: dragDivider(start, index, ((move.clientX - x0) / total) * 100) }));
  };

  return (
    <div className="split-columns" ref={rowRef} data-testid="split-columns">
      {columns.map((id, index) => (
        <Fragment key={id}>
          {index > 0 && <div className="split-divider" role="separator" aria-orientation="vertical" title="Resize chats" onPointerDown={onDivider(index - 1)} />}
          <Column
            chatId={id}
            focused={view.deskChatId === id}
            width={widths[index] ?? 100 / columns.length}
            chatOnly={chatOnly.has(id)}
            markChatOnly={() => dispatch({ type: 'chatOnly', chatId: id })}
          />
        </Fragment>
      ))}
      {columns.length > 0 && columns.length < 3 && (
        <button
          type="button"
          className="split-add-column"
          onClick={() => {
            dispatch({ type: 'addStarted' });
            columnAdd().catch((failure) => dispatch({ type: 'addFailed', error: failureText(failure, 'Could not add a chat.') }));
          }}
        >
          Add chat
        </button>
      )}
      {error && (
        <p className="split-error" role="alert">
          {error}
        </p>
      )}
    </div>
  );
}
