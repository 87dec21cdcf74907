// The briefing ticker of a run view: the timed beats shown while the
// Roduzazed prepares a job, the web queries it researches, then its "what
// should be true" lines in turn. A state machine per view, driven by a clock
// (the page's timers unless a test gives its own); it stands still while the
// job is paused or while the agents' own words are shown.
import { KeyedTimer, pageClock, type RunClock } from './runClock';

export interface BriefingBeat {
  readonly id: 'ground_truth' | 'blockers' | 'mapping' | 'web_research' | 'considering' | 'locking';
  readonly phrase: string;
  /** How long the beat shows; null for the last beat, which stays. */
  readonly holdMs: number | null;
}

export const BRIEFING_BEATS: readonly BriefingBeat[] = Object.freeze([
  { id: 'ground_truth', phrase: 'Establishing ground truth…', holdMs: 9_000 },
  { id: 'blockers', phrase: 'Checking for potential blockers…', holdMs: 7_000 },
  { id: 'mapping', phrase: 'Mapping what\u2019s needed…', holdMs: 10_000 },
  { id: 'web_research', phrase: 'Doing some web research…', holdMs: 13_000 },
  { id: 'considering', phrase: 'Considering approaches…', holdMs: 8_000 },
  { id: 'locking', phrase: 'Locking the approach…', holdMs: null },
]);

export const BRIEFING_LINE = 'Briefing the Roduzazed…';
export const HOLD_MS = 10_000;
export const HOLD_EXIT_MS = 500;
export const GAP_MS = 500;
export const TRUTH_STEP_MS = 3_000;
const WEB_BEAT_MS = 13_000;
const QUERY_FLOOR_MS = 2_800;

/** How long each web query shows when `count` are known (no rotation for fewer than two). */
export function queryStepMs(count: number): number | null {
  if (count < 2) return null;
  return Math.max(WEB_BEAT_MS / count, QUERY_FLOOR_MS);
}

export type TickerPhase = 'hold' | 'hold-exit' | 'gap' | 'progress';

export interface TickerInputs {
  jobId: string;
  webQueries: readonly string[];
  truthLines: readonly string[];
  paused: boolean;
  speechActive: boolean;
}

export interface TickerState {
  readonly jobId: string;
  readonly phase: TickerPhase;
  /** Index into BRIEFING_BEATS while in "progress". */
  readonly beat: number;
  /** How many beats have been shown so far. */
  readonly revealed: number;
  readonly queryIndex: number;
  readonly truthIndex: number;
  /** The truth lines went round once. */
  readonly truthWrapped: boolean;
}

export interface TickerOutput {
  readonly line: string;
  /** The web query shown under the line, or ''. */
  readonly query: string;
  readonly hatReady: boolean;
  readonly beatId: BriefingBeat['id'] | null;
  /** The truth lines are being cycled. */
  readonly cycling: boolean;
}

const freshState = (jobId: string): TickerState => ({ jobId, phase: 'hold', beat: 0, revealed: 0, queryIndex: 0, truthIndex: 0, truthWrapped: false });

const NO_INPUTS: TickerInputs = { jobId: '', webQueries: [], truthLines: [], paused: false, speechActive: false };

/** The beat after `beat`: the web beat only when queries are known; the last beat stays. */
export function nextBeat(beat: number, hasQueries: boolean): number {
  let next = beat + 1;
  if (BRIEFING_BEATS[next]?.id === 'web_research' && !hasQueries) next += 1;
  return Math.min(next, BRIEFING_BEATS.length - 1);
}

const coverComplete = (state: TickerState) => state.phase === 'progress' && BRIEFING_BEATS[state.beat].holdMs === null;

/** What the ticker shows for a state and its inputs. */
export function tickerOutput(state: TickerState, inputs: TickerInputs): TickerOutput {
  const cycling = coverComplete(state) && inputs.truthLines.length > 0 && !inputs.speechActive;
  const hatReady = state.truthWrapped || inputs.speechActive;
  if (state.phase === 'hold' || state.phase === 'hold-exit') return { line: BRIEFING_LINE, query: '', hatReady, beatId: null, cycling: false };
  if (state.phase === 'gap') return { line: '', query: '', hatReady, beatId: null, cycling: false };
  const beat = BRIEFING_BEATS[state.beat];
  if (cycling) return { line: inputs.truthLines[state.truthIndex % inputs.truthLines.length], query: '', hatReady, beatId: beat.id, cycling };
  const queries = inputs.webQueries;
  const query = beat.id === 'web_research' && queries.length > 0 ? queries[state.queryIndex % queries.length] : '';
  return { line: beat.phrase, query, hatReady, beatId: beat.id, cycling };
}

export class BriefingTicker {
  private current: TickerState = freshState('');
  private inputs: TickerInputs = NO_INPUTS;
  private readonly step: KeyedTimer;
  private readonly query: KeyedTimer;
  private readonly truth: KeyedTimer;
  private readonly listeners = new Set<() => void>();

  constructor(clock: RunClock = pageClock) {
    this.step = new KeyedTimer(clock);
    this.query = new KeyedTimer(clock);
    this.truth = new KeyedTimer(clock);
  }

  state(): TickerState {
    return this.current;
  }

  output(): TickerOutput {
    return tickerOutput(this.current, this.inputs);
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  }

  /** Takes the view's inputs; a new job id starts the ticker over. */
  update(inputs: TickerInputs): void {
    this.inputs = inputs;
    if (inputs.jobId !== this.current.jobId) {
      this.step.stop();
      this.query.stop();
      this.truth.stop();
      this.set(freshState(inputs.jobId));
      return;
    }
    this.schedule();
  }

  dispose(): void {
    this.step.stop();
    this.query.stop();
    this.truth.stop();
    this.listeners.clear();
  }

  private set(next: TickerState): void {
    this.current = next;
    this.schedule();
    for (const listener of Array.from(this.listeners)) listener();
  }

  private schedule(): void {
    const state = this.current;
    const inputs = this.inputs;
    if (inputs.paused || inputs.speechActive) {
      this.step.stop();
      this.query.stop();
      this.truth.stop();
      return;
    }
    const beat = BRIEFING_BEATS[state.beat];
    if (state.phase === 'hold') this.step.arm('hold', HOLD_MS, () => this.set({ ...this.current, phase: 'hold-exit' }));
    else if (state.phase === 'hold-exit') this.step.arm('hold-exit', HOLD_EXIT_MS, () => this.set({ ...this.current, phase: 'gap' }));
    else if (state.phase === 'gap') this.step.arm('gap', GAP_MS, () => this.set({ ...this.current, phase: 'progress', beat: 0, revealed: 1 }));
    else if (beat.holdMs !== null) {
      this.step.arm(`beat:${state.beat}`, beat.holdMs, () => {
        const next = nextBeat(this.current.beat, this.inputs.webQueries.length > 0);
        this.set({ ...this.current, beat: next, revealed: this.current.revealed + 1, queryIndex: 0 });
      });
    } else this.step.stop();

    const rotation = state.phase === 'progress' && beat.id === 'web_research' ? queryStepMs(inputs.webQueries.length) : null;
    if (rotation !== null) {
      const count = inputs.webQueries.length;
      this.query.arm(`query:${state.queryIndex}:${count}`, rotation, () => this.set({ ...this.current, queryIndex: (this.current.queryIndex + 1) % count }));
    } else this.query.stop();

    const lines = inputs.truthLines.length;
    if (coverComplete(state) && lines > 0) {
      this.truth.arm(`truth:${state.truthIndex}:${lines}`, TRUTH_STEP_MS, () => {
        const count = this.inputs.truthLines.length;
        if (count === 0) return;
        const next = (this.current.truthIndex + 1) % count;
        this.set({ ...this.current, truthIndex: next, truthWrapped: this.current.truthWrapped || next === 0 });
      });
    } else this.truth.stop();
  }
}
