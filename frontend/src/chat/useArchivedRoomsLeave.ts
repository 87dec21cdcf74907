// A seated side chat whose thread is archived, wherever that happened (the history, another
// window, the phone), leaves the rail and its floating panel: an archived chat is not open.
import { useEffect, useRef } from 'react';

import { useThreadSelector } from '../threads/threadStore';
import { dropQueuedSend } from '../turn/queuedSends';
import { stopSideTurn } from './sideTurnDriver';

export function useArchivedRoomsLeave(on: boolean, openRoomIds: readonly string[], release: (id: string, options: { destroyFeed: boolean }) => Promise<void>): void {
  const archivedKey = useThreadSelector((s) =>
    s.threadIndex
      .filter((entry) => entry.status === 'archived')
      .map((entry) => entry.id)
      .join('\u0000'),
  );
  const leaving = useRef(new Set<string>());
  useEffect(() => {
    if (!on || !archivedKey) return;
    const archived = new Set(archivedKey.split('\u0000'));
    for (const id of openRoomIds) {
      if (!archived.has(id) || leaving.current.has(id)) continue;
      leaving.current.add(id);
      dropQueuedSend(id);
      void stopSideTurn(id)
        .catch(() => {})
        .then(() => release(id, { destroyFeed: true }))
        .catch((reason) => console.warn('[side-chats] could not close an archived side chat:', String(reason)))
        .finally(() => leaving.current.delete(id));
    }
  }, [on, archivedKey, openRoomIds, release]);
}
