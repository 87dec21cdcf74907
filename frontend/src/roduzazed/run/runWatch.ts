// What the run views learn from the core while the window is open, whether
// or not a run view is showing: the truth lines of each job's wakes, the slot
// of each Roduzazed-driven turn, and the end of a job (its layout forgotten).
import { useEffect } from 'react';

import { setRoduzazedSlotListener } from '../../turn/hostTurn/notices';
import { subscribeRoduzazedEvents, type RoduzazedEvent } from '../roduzazedCommands';
import { forgetRoduzazedSlotTopology, noteRoduzazedSlot } from './slotTopology';
import { offerTruthWake } from './truthLines';

/** One job event applied to the run views' stores. */
export function applyRunEvent(event: RoduzazedEvent): void {
  if ('wake' in event) offerTruthWake(event.wake);
  else if ('finished' in event && event.finished) {
    const jobId = event.finished.jobId.trim();
    // A paused job keeps its layout for the resume.
    if (jobId && event.finished.status.trim().toLowerCase() !== 'paused') forgetRoduzazedSlotTopology(jobId);
  }
}

let watchers = 0;
let unsubscribe: (() => void) | null = null;

/** Starts hearing the job events (once for the page, however many callers). Returns the stop. */
export function watchRoduzazedRuns(): () => void {
  watchers += 1;
  if (!unsubscribe) unsubscribe = subscribeRoduzazedEvents(applyRunEvent);
  let stopped = false;
  return () => {
    if (stopped) return;
    stopped = true;
    watchers -= 1;
    if (watchers === 0 && unsubscribe) {
      unsubscribe();
      unsubscribe = null;
    }
  };
}

/** Mounted once per desktop window: the job events and the slots of the host-turn contexts. */
export function useRoduzazedRunWatch(): void {
  useEffect(() => {
    setRoduzazedSlotListener(noteRoduzazedSlot);
    const stop = watchRoduzazedRuns();
    return () => {
      setRoduzazedSlotListener(null);
      stop();
    };
  }, []);
}
