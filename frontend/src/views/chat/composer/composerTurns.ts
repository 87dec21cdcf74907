// The turns a composer starts: a host chat turn for a message, and the
// Roduzazed lite run for a brief. A start that fails is logged; the box was
// already cleared.
import { invokeCore } from '../../../core/bridge';
import { startChatTurn } from '../../../turn/hostTurn/chatTurnStart';
import { turnProviderRecord, turnToolPreferences } from '../../../turn/turnSettings';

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

export async function startRoduzazedLite(chatId: string, triggerQuery: string, chatFolder: string): Promise<void> {
  try {
    const [record, prefs] = await Promise.all([turnProviderRecord(chatId), turnToolPreferences(chatId)]);
    await invokeCore('vantor_roduzazed_lite_start', { request: { threadId: chatId, triggerQuery, workspaceRoot: chatFolder || undefined, llm: record, wakeToolPrefs: prefs } });
  } catch (error) {
    console.warn('[roduzazed-lite] Start failed:', (error as Error)?.message ?? error);
  }
}
