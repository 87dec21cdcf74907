// A person's message starts a host chat turn with the chat's provider record
// and tool preferences: the one start the composer and the side chats share.
import { turnProviderRecord, turnToolPreferences } from '../turnSettings';
import { startHumanHostChatTurn } from './hostTurnCommands';

export interface ChatTurnMessage {
  chatId: string;
  text: string;
  images: unknown[];
  workspaceRoot?: string;
  modelContent?: string;
  attachedPaths?: string[];
  /** The key of the chat's kept queued message this sends. */
  queuedKey?: string;
}

export async function startChatTurn(message: ChatTurnMessage): Promise<void> {
  const [llm, wakeToolPrefs] = await Promise.all([turnProviderRecord(message.chatId), turnToolPreferences(message.chatId)]);
  await startHumanHostChatTurn({ ...message, llm, wakeToolPrefs });
}
