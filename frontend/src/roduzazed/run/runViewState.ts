// The two animated states of a run view: whether it shows the ring, is on
// its way back to the chat, or shows the chat; and the ring's split into two
// coding seats and back. Timed through a clock (the page's timers unless a
// test gives its own); reduced motion skips the animations.
import { KeyedTimer, pageClock, type RunClock } from './runClock';

export type RunViewState = 'ring' | 'returning' | 'chat';

export const RETURN_MS = 1_350;
export const CHAT_SCROLL_MS = 40;

export const initialViewState = (settled: boolean): RunViewState => (settled ? 'chat' : 'ring');

export interface ViewStateInputs {
  /** The job is live or paused. */
  active: boolean;
  reducedMotion: boolean;
}

/** The view state of a run view, told on each change; `onChat` runs 40 ms after the view enters "chat". */
export class RunViewStateMachine {
  private current: RunViewState;
  private readonly returning: KeyedTimer;
  private readonly scroll: KeyedTimer;
  private readonly listeners = new Set<() => void>();

  constructor(
    settled: boolean,
    private readonly onChat: () => void = () => {},
    clock: RunClock = pageClock,
  ) {
    this.current = initialViewState(settled);
    this.returning = new KeyedTimer(clock);
    this.scroll = new KeyedTimer(clock);
  }

  get(): RunViewState {
    return this.current;
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  }

  update(inputs: ViewStateInputs): void {
    if (inputs.active) {
      this.returning.stop();
      this.scroll.stop();
      this.set('ring');
      return;
    }
    if (this.current !== 'ring') return;
    if (inputs.reducedMotion) {
      this.set('chat');
      return;
    }
    this.set('returning');
    this.returning.arm('return', RETURN_MS, () => this.set('chat'));
  }

  dispose(): void {
    this.returning.stop();
    this.scroll.stop();
    this.listeners.clear();
  }

  private set(next: RunViewState): void {
    if (next === this.current) return;
    this.current = next;
    if (next === 'chat') this.scroll.arm('scroll', CHAT_SCROLL_MS, () => this.onChat());
    for (const listener of Array.from(this.listeners)) listener();
  }
}

export type RingTopologyState = 'idle' | 'beat' | 'split' | 'lock' | 'settled' | 'merge-beat' | 'merge';

/** When each state of a split or a merge begins, from the change that caused it. */
export const SPLIT_STEPS: readonly [RingTopologyState, number][] = [
  ['split', 655],
  ['lock', 2_635],
  ['settled', 3_290],
];
export const MERGE_STEPS: readonly [RingTopologyState, number][] = [
  ['merge', 655],
  ['idle', 2_455],
];

const DUAL_STATES = new Set<RingTopologyState>(['beat', 'split', 'lock', 'settled']);

/** Agent B's seat shows in these states (and comes back to the centre during "merge"). */
export const showsSeatB = (state: RingTopologyState) => state === 'split' || state === 'lock' || state === 'settled' || state === 'merge-beat';

/** The ring's topology animation: beat, split, lock, settled on becoming dual; merge-beat, merge, idle on falling back. */
export class RingTopologyMachine {
  private current: RingTopologyState;
  private readonly steps: KeyedTimer[];
  private readonly listeners = new Set<() => void>();

  constructor(dual: boolean, clock: RunClock = pageClock) {
    this.current = dual ? 'settled' : 'idle';
    this.steps = [new KeyedTimer(clock), new KeyedTimer(clock), new KeyedTimer(clock)];
  }

  get(): RingTopologyState {
    return this.current;
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  }

  update(dual: boolean, reducedMotion: boolean): void {
    const isDual = DUAL_STATES.has(this.current);
    if (dual === isDual) return;
    for (const timer of this.steps) timer.stop();
    if (reducedMotion) {
      this.set(dual ? 'settled' : 'idle');
      return;
    }
    this.set(dual ? 'beat' : 'merge-beat');
    const plan = dual ? SPLIT_STEPS : MERGE_STEPS;
    plan.forEach(([state, at], index) => this.steps[index].arm(`${dual ? 'split' : 'merge'}:${state}`, at, () => this.set(state)));
  }

  dispose(): void {
    for (const timer of this.steps) timer.stop();
    this.listeners.clear();
  }

  private set(next: RingTopologyState): void {
    if (next === this.current) return;
    this.current = next;
    for (const listener of Array.from(this.listeners)) listener();
  }
}
