// View hooks over the chat model preference and the YOLO switch: a chat's current choice, re-read
// whenever either store changes.
import { useCallback, useSyncExternalStore } from 'react';

import { getChatModelPreference, subscribeChatModelPreference, type ChatModelPreference } from './chatModelPreference';
import { isChatYolo, yoloSwitch } from './yoloSwitch';

export function useChatModelPreference(chatId: string): ChatModelPreference {
  const read = useCallback(() => getChatModelPreference(chatId), [chatId]);
  return useSyncExternalStore(subscribeChatModelPreference, read, read);
}

export function useChatYolo(chatId: string): boolean {
  const read = useCallback(() => isChatYolo(chatId), [chatId]);
  return useSyncExternalStore(yoloSwitch.subscribe, read, read);
}
