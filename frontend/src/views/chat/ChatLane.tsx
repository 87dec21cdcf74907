// One chat lane's body: the place of its transcript and, below, of its
// composer (the chat turn's views fill both), with the snippets edge beside
// the composer and the completed-turn sound.
import type { ReactNode } from 'react';

import { signalSnippetsRevision, type Snippet } from '../../snippets/snippetCommands';
import { useCompletedTurnChime } from './useCompletedTurnChime';
import { ChatComposerMount, ChatTranscriptMount } from './ChatTurnMounts';
import { SnippetsPanel } from './snippets/SnippetsPanel';

export type LaneSurface = 'desk' | 'side' | 'split';

export function ChatLane({
  chatId,
  surface,
  title,
  emptyAction,
  chrome,
  snippets = true,
  onSnippetAdded = () => signalSnippetsRevision(),
}: {
  chatId: string;
  surface: LaneSurface;
  title?: string;
  emptyAction?: ReactNode;
  chrome?: ReactNode;
  snippets?: boolean;
  onSnippetAdded?: (snippet: Snippet) => void;
}) {
  useCompletedTurnChime(chatId);
  return (
    <div className={`chat-lane chat-lane-${surface}`} data-chat-id={chatId} data-surface={surface}>
      <div className="chat-transcript vantor-chat-feed-wrap" data-region="chat-transcript" data-chat-id={chatId}>
        <ChatTranscriptMount chatId={chatId} surface={surface} title={title} emptyAction={emptyAction} />
      </div>
      {chrome && <div className="chat-lane-chrome">{chrome}</div>}
      <div className="chat-composer-row">
        <div className="chat-composer" data-region="chat-composer" data-chat-id={chatId} data-surface={surface}>
          <ChatComposerMount chatId={chatId} surface={surface} />
        </div>
        {snippets && <SnippetsPanel activeThreadId={chatId} onAdded={onSnippetAdded} />}
      </div>
    </div>
  );
}
