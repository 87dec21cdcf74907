// The hooks a run view reads its parts through: the coding threads' signals
// (speech, web queries, occupied), the truth lines, the slot layout, the
// ticker and the two animated states.
import { useCallback, useEffect, useRef, useState, useSyncExternalStore } from 'react';

import { subscribeThreadFeed, threadFeedItems } from '../../feed/feedStore';
import { getLiveSlots, subscribeLiveSlots } from '../../turn/liveSlots';
import { BriefingTicker, type TickerInputs, type TickerOutput } from './briefingTicker';
import { isRunOccupied, runWebQueries } from './runSignals';
import { RingTopologyMachine, RunViewStateMachine, type RingTopologyState, type RunViewState } from './runViewState';
import { roduzazedSlotTopology, subscribeSlotTopologies, type SlotTopology } from './slotTopology';
import { SpeechFlow, speechSources, type SpeechBeat, type ThreadSpeechInput } from './speechBeats';
import { subscribeTruthLines, truthLinesOf } from './truthLines';
import { watchRoduzazedRuns } from './runWatch';

export interface RunSignals {
  readonly webQueries: readonly string[];
  readonly occupied: boolean;
  readonly speech: SpeechBeat | null;
}

const sameList = (a: readonly string[], b: readonly string[]) => a.length === b.length && a.every((value, index) => value === b[index]);

function threadInput(threadId: string): ThreadSpeechInput {
  const slots = getLiveSlots(threadId);
  return {
    threadId,
    items: threadFeedItems(threadId),
    assistant: slots.assistant ? { id: slots.assistant.id, content: slots.assistant.content } : null,
    reasoning: slots.reasoning ? { id: slots.reasoning.id, content: slots.reasoning.content } : null,
  };
}

/** What the coding threads A and B show the ring; a new object only when something in it changed. */
export function useRunSignals(threadA: string, threadB: string): RunSignals {
  const flow = useRef(new SpeechFlow());
  const threads = [threadA, threadB].filter((id, index, all) => id !== '' && all.indexOf(id) === index);
  const key = threads.join('\u0000');
  const read = useCallback(
    (previous: RunSignals | null): RunSignals => {
      const ids = key ? key.split('\u0000') : [];
      const inputs = ids.map(threadInput);
      const feeds = inputs.map((input) => input.items);
      const webQueries = runWebQueries(feeds);
      const occupied = isRunOccupied(feeds);
      const speech = flow.current.update(key, speechSources(inputs));
      if (previous && previous.occupied === occupied && previous.speech === speech && sameList(previous.webQueries, webQueries)) return previous;
      return { webQueries: previous && sameList(previous.webQueries, webQueries) ? previous.webQueries : webQueries, occupied, speech };
    },
    [key],
  );
  const [signals, setSignals] = useState<RunSignals>(() => read(null));
  useEffect(() => {
    const ids = key ? key.split('\u0000') : [];
    const recompute = () => setSignals((previous) => read(previous));
    const offs = ids.flatMap((id) => [subscribeThreadFeed(id, recompute), subscribeLiveSlots(id, recompute)]);
    recompute();
    return () => offs.forEach((off) => off());
  }, [key, read]);
  return signals;
}

/** The job's truth lines (found from thread A when the job id is not known yet). */
export function useTruthLines(jobId: string, threadA: string): readonly string[] {
  useEffect(() => watchRoduzazedRuns(), []);
  const read = useCallback(() => truthLinesOf(jobId, threadA), [jobId, threadA]);
  return useSyncExternalStore(subscribeTruthLines, read, read);
}

export function useSlotTopology(jobId: string): SlotTopology {
  const read = useCallback(() => roduzazedSlotTopology(jobId), [jobId]);
  return useSyncExternalStore(subscribeSlotTopologies, read, read);
}

/** The ticker of one view; its timers stop when the view goes. */
export function useBriefingTicker(inputs: TickerInputs): TickerOutput {
  const ticker = useRef<BriefingTicker | null>(null);
  if (!ticker.current) ticker.current = new BriefingTicker();
  const current = ticker.current;
  const { jobId, webQueries, truthLines, paused, speechActive } = inputs;
  useEffect(() => {
    current.update({ jobId, webQueries, truthLines, paused, speechActive });
  }, [current, jobId, webQueries, truthLines, paused, speechActive]);
  useEffect(() => () => current.dispose(), [current]);
  const [, redraw] = useState(0);
  useEffect(() => current.subscribe(() => redraw((n) => n + 1)), [current]);
  return current.output();
}

export function useReducedMotion(): boolean {
  const query = typeof window !== 'undefined' && typeof window.matchMedia === 'function' ? window.matchMedia('(prefers-reduced-motion: reduce)') : null;
  const subscribe = useCallback(
    (notify: () => void) => {
      if (!query) return () => {};
      query.addEventListener?.('change', notify);
      return () => query.removeEventListener?.('change', notify);
    },
    [query?.media],
  );
  const read = () => Boolean(query?.matches);
  return useSyncExternalStore(subscribe, read, read);
}

export function useRunViewState(settled: boolean, active: boolean, reducedMotion: boolean, onChat: () => void): RunViewState {
  const chat = useRef(onChat);
  chat.current = onChat;
  const machine = useRef<RunViewStateMachine | null>(null);
  if (!machine.current) machine.current = new RunViewStateMachine(settled, () => chat.current());
  const current = machine.current;
  const [, redraw] = useState(0);
  useEffect(() => current.subscribe(() => redraw((n) => n + 1)), [current]);
  useEffect(() => current.update({ active, reducedMotion }), [current, active, reducedMotion]);
  useEffect(() => () => current.dispose(), [current]);
  return current.get();
}

export function useRingTopology(dual: boolean, reducedMotion: boolean): RingTopologyState {
  const machine = useRef<RingTopologyMachine | null>(null);
  if (!machine.current) machine.current = new RingTopologyMachine(dual);
  const current = machine.current;
  const [, redraw] = useState(0);
  useEffect(() => current.subscribe(() => redraw((n) => n + 1)), [current]);
  useEffect(() => current.update(dual, reducedMotion), [current, dual, reducedMotion]);
  useEffect(() => () => current.dispose(), [current]);
  return current.get();
}
