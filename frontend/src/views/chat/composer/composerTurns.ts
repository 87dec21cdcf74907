// The host chat turn a composer starts for a message. A start that fails is
// logged; the box was already cleared.
import { startChatTurn } from '../../../turn/hostTurn/chatTurnStart';

export interface ComposerSendOptions {
  modelContent?: string;
  workspaceRoot?: string;
  attachedPaths?: string[];
}

export async function startComposerTurn(chatId: string, message: string, sentImages: { url: string; name: string }[], options: ComposerSendOptions): Promise<void> {
  try {
    await startChatTurn({
      chatId,
      text: message,
      images: sentImages,
      workspaceRoot: options.workspaceRoot,
      modelContent: options.modelContent,
      attachedPaths: options.attachedPaths,
    });
  } catch (error) {
    console.warn('[desk-chat] Host turn failed to start:', (error as Error)?.message ?? error);
  }
}
