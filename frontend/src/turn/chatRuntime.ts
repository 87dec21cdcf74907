// The chat runtime the composer drives: in the desktop its turns are host
// turns run by the core; the browser edition provides its own runtime, which
// runs whole turns in the page. The transcript reads both from the same
// stores (the thread feed, the live slots, the generating chats).
import { createContext, useContext } from 'react';

import { refreshGeneratingChats } from '../lanes/generatingChats';
import { startChatTurn } from './hostTurn/chatTurnStart';
import { stopHostChatTurn } from './hostTurn/hostTurnCommands';

export interface ChatSend {
  chatId: string;
  text: string;
  images: { url: string; name: string }[];
  workspaceRoot?: string;
  modelContent?: string;
  attachedPaths?: string[];
  /** The key of the chat's queued message this sends (the desktop's core takes it off the kept queue). */
  queuedKey?: string;
}

/** What a view asks of the chat runtime. */
export interface ChatTurnActions {
  sendMessage(send: ChatSend): Promise<void>;
  stopGenerating(chatId: string): Promise<void>;
}

/**
 * The desktop's runtime: the core runs the turn (src/turn/hostTurn/); a start or stop that fails is
 * logged, and the refused start of a queued message rejects, so that its queue takes it back. A stop keeps the chat's queued follow-up: it goes out once the stopped turn has ended. A stop
 * the core answers with nothing running takes the core's list of generating chats again.
 */
export const desktopTurnActions: ChatTurnActions = {
  sendMessage: (send) =>
    startChatTurn(send).catch((error) => {
      console.warn('[desk-chat] Host turn failed to start:', (error as Error)?.message ?? error);
      // A queued message's refusal goes back to its queue, which keeps the message.
      if (send.queuedKey) throw error;
    }),
  stopGenerating(chatId) {
    return stopHostChatTurn(chatId).then(
      (stopped) => (stopped ? undefined : refreshGeneratingChats()),
      (error) => console.warn('[desk-chat] Stop failed:', error),
    );
  },
};

export const ChatTurnActionsContext = createContext<ChatTurnActions>(desktopTurnActions);

export const useChatTurnActions = () => useContext(ChatTurnActionsContext);
