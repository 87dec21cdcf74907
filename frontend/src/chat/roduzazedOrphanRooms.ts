// A paused Roduzazed job the window found after a restart (only its seal survived): the rooms
// note its coding thread as a paused Roduzazed room, so that an open room of it shows the run.
import { useEffect } from 'react';

import type { RoomsState } from './roomsState';

export const RODUZAZED_ORPHAN_PAUSED_EVENT = 'vantor:roduzazed-orphan-paused';

export interface RoduzazedOrphanPausedDetail {
  jobId: string;
  threadId: string;
  outcomeIntent: string;
  projectFolder: string;
}

const text = (value: unknown) => (typeof value === 'string' ? value.trim() : '');

/** The rooms with the job's thread noted as a paused, sealed Roduzazed room; known entries keep their texts. */
export function withOrphanRoom(state: RoomsState, detail: unknown): RoomsState {
  const raw = detail !== null && typeof detail === 'object' ? (detail as Record<string, unknown>) : {};
  const jobId = text(raw.jobId);
  const threadId = text(raw.threadId);
  if (!jobId || !threadId) return state;
  const known = state.roduzazed[threadId];
  if (known && known.jobId !== jobId) return state;
  return {
    ...state,
    roduzazed: {
      ...state.roduzazed,
      [threadId]: {
        jobId,
        threadIdB: known?.threadIdB ?? '',
        outcomeIntent: known?.outcomeIntent || text(raw.outcomeIntent),
        projectFolder: known?.projectFolder || text(raw.projectFolder),
        status: 'paused',
        hasSeal: true,
      },
    },
  };
}

/** Hears the window's orphan-paused events while the rooms are on. */
export function useRoduzazedOrphanRooms(on: boolean, update: (change: (s: RoomsState) => RoomsState) => void): void {
  useEffect(() => {
    if (!on) return undefined;
    const hear = (event: Event) => update((s) => withOrphanRoom(s, (event as CustomEvent<unknown>).detail));
    window.addEventListener(RODUZAZED_ORPHAN_PAUSED_EVENT, hear);
    return () => window.removeEventListener(RODUZAZED_ORPHAN_PAUSED_EVENT, hear);
  }, [on, update]);
}
