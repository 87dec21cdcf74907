// The desk lane of this window: the desk chat and its folder, as the core
// last announced them (`vantor://chat-lane-desk-changed`) or as the set-desk,
// promote and desk-open-folder answers gave them.
import { isDesktopShell, listenWindow } from '../core/bridge';
import { createStore, useStoreSelector } from '../core/store';
import { readDeskChatChange } from '../core/pageRecords.generated';
import { ownViewReader } from './ownView';

export interface DeskLane {
  readonly deskChatId: string;
  readonly folder: string;
}

export const deskLaneStore = createStore<DeskLane>(Object.freeze({ deskChatId: '', folder: '' }));

const text = (value: unknown) => (typeof value === 'string' ? value.trim() : '');

export function setDeskLane(next: { deskChatId?: unknown; folder?: unknown }): void {
  const lane = { deskChatId: text(next.deskChatId), folder: text(next.folder) };
  const current = deskLaneStore.get();
  if (current.deskChatId === lane.deskChatId && current.folder === lane.folder) return;
  deskLaneStore.publish(Object.freeze(lane));
}

let listening: Promise<void> | null = null;

/** Starts the listener once; a listener that failed to start is tried again on the next call. */
export function ensureDeskLaneListening(): void {
  if (listening || !isDesktopShell()) return;
  const readOwnView = ownViewReader();
  listening = listenWindow('vantor://chat-lane-desk-changed', (event) => {
    const change = readDeskChatChange(event.payload);
    if (!change) return;
    if (text(change.deskChatId) === deskLaneStore.get().deskChatId) {
      setDeskLane(change);
      return;
    }
    // Another desk: this window's own, or another window's.
    void readOwnView().then((view) => {
      if (view && text(view.desk?.deskChatId) === text(change.deskChatId)) setDeskLane(change);
    });
  }).then(
    () => undefined,
    () => {
      listening = null;
    },
  );
}

export function useDeskLane(): DeskLane {
  ensureDeskLaneListening();
  return useStoreSelector(deskLaneStore, (lane) => lane);
}

export function resetDeskLaneForTests(): void {
  listening = null;
  deskLaneStore.seed(Object.freeze({ deskChatId: '', folder: '' }));
}
