// A chat's main folder for a view: read once, then followed through the
// core's binding events.
import { useEffect, useState } from 'react';

import { useCoreEvent } from '../core/useCoreEvent';
import { readChatLaneMainFolder } from './laneCommands';
import type { BindingChange } from '../core/pageRecords.generated';

export type BindingStatus = 'loading' | 'bound' | 'unbound';

export function useChatLaneBinding(chatId: string): { folder: string; status: BindingStatus } {
  const id = chatId.trim();
  const [state, setState] = useState<{ id: string; folder: string; status: BindingStatus }>({ id, folder: '', status: 'loading' });
  useEffect(() => {
    let live = true;
    setState({ id, folder: '', status: id ? 'loading' : 'unbound' });
    if (!id) return undefined;
    readChatLaneMainFolder(id).then((folder) => {
      if (live) setState((s) => (s.id === id && s.status === 'loading' ? { id, folder, status: folder ? 'bound' : 'unbound' } : s));
    });
    return () => {
      live = false;
    };
  }, [id]);
  useCoreEvent<Partial<BindingChange>>('global', 'vantor://chat-lane-binding-changed', (event) => {
    const payload = event.payload ?? {};
    if (typeof payload.chatId !== 'string' || payload.chatId.trim() !== id) return;
    const folder = typeof payload.folder === 'string' ? payload.folder.trim() : '';
    setState({ id, folder, status: folder ? 'bound' : 'unbound' });
  });
  return state.id === id ? { folder: state.folder, status: state.status } : { folder: '', status: 'loading' };
}
