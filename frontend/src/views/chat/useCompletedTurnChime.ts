// Each chat view watches its own chat: when it was generating and no longer
// is, the completed-turn sound plays with the current settings.
import { useEffect, useRef } from 'react';

import { useGeneratingChats } from '../../lanes/generatingChats';
import { currentChimeSettings, playChime, turnFinished } from '../../theme/chime';

export function useCompletedTurnChime(chatId: string): void {
  const generating = useGeneratingChats();
  const previous = useRef<{ generating: boolean; chatId: string } | null>(null);
  const now = { generating: chatId !== '' && generating.has(chatId), chatId };
  useEffect(() => {
    if (turnFinished(previous.current, now)) playChime(currentChimeSettings());
    previous.current = now;
  });
}
