// Writing a chat's model choice into its thread record inside the desktop shell: only for a chat
// bound to a folder, never awaited by the preference store.
import { invokeCore, isDesktopShell } from '../core/bridge';
import { readChatLaneMainFolder } from '../lanes/laneCommands';
import { chatModelPreferences, storedForm, type ChatModelPreference } from './chatModelPreference';

export async function persistChatModel(chatId: string, preference: ChatModelPreference): Promise<void> {
  if (!chatId.trim() || !preference.model) return;
  const folder = await readChatLaneMainFolder(chatId).catch(() => '');
  if (!folder) return;
  const stored = storedForm(preference);
  await invokeCore('vantor_desktop_brain_update_thread_meta', {
    args: { thread: { id: chatId, model: stored.model, metadata: { chatModel: stored }, updatedAt: new Date().toISOString() } },
  });
}

/** Sets the desktop's persistence hook; gives its remover. */
export function installChatModelPersistence(): () => void {
  if (!isDesktopShell()) return () => {};
  return chatModelPreferences.setPersistenceHook((chatId, preference) => {
    persistChatModel(chatId, preference).catch((error) => console.warn('[chat-model] Failed to persist chat model:', error));
  });
}
