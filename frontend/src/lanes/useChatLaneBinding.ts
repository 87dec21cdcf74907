// A chat's main folder for a view: read once, then followed through the
// core's binding events.
import { useEffect, useState } from 'react';

import { useCoreEvent } from '../core/useCoreEvent';
import { readChatLaneMainFolder } from './laneCommands';
import { readBindingChange } from '../core/pageRecords.generated';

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
  useCoreEvent('global', 'vantor://chat-lane-binding-changed', (event) => {
    const change = readBindingChange(event.payload);
    if (!change || change.chatId.trim() !== id) return;
    const folder = change.folder.trim();
    setState({ id, folder, status: folder ? 'bound' : 'unbound' });
  });
  return state.id === id ? { folder: state.folder, status: state.status } : { folder: '', status: 'loading' };
}
