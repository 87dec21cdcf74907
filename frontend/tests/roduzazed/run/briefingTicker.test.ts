// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { BRIEFING_LINE, BriefingTicker, queryStepMs, type TickerInputs } from '../../../src/roduzazed/run/briefingTicker';

const COVER_MS = 10_000 + 500 + 500; // hold, hold-exit, gap

function inputs(over: Partial<TickerInputs> = {}): TickerInputs {
  return { jobId: 'job-1', webQueries: [], truthLines: [], paused: false, speechActive: false, ...over };
}

/** The lines shown, one per change, as time runs on by `totalMs`. */
function linesOver(ticker: BriefingTicker, totalMs: number): string[] {
  const seen = [ticker.output().line];
  const off = ticker.subscribe(() => seen.push(ticker.output().line));
  vi.advanceTimersByTime(totalMs);
  off();
  return seen;
}

describe('briefing ticker', () => {
  let ticker: BriefingTicker;
  beforeEach(() => {
    vi.useFakeTimers();
    ticker = new BriefingTicker();
  });
  afterEach(() => {
    ticker.dispose();
    vi.useRealTimers();
  });

  it.each([
    [
      'no web queries skips the web beat',
      [] as string[],
      ['Briefing the Roduzazed…', 'Briefing the Roduzazed…', '', 'Establishing ground truth…', 'Checking for potential blockers…', 'Mapping what\u2019s needed…', 'Considering approaches…', 'Locking the approach…'],
    ],
    [
      'known web queries show the web beat after mapping',
      ['vite config'],
      ['Briefing the Roduzazed…', 'Briefing the Roduzazed…', '', 'Establishing ground truth…', 'Checking for potential blockers…', 'Mapping what\u2019s needed…', 'Doing some web research…', 'Considering approaches…', 'Locking the approach…'],
    ],
  ])('%s', (_name, webQueries, expected) => {
    ticker.update(inputs({ webQueries }));
    expect(linesOver(ticker, 200_000)).toEqual(expected);
    expect(ticker.state().phase).toBe('progress');
    expect(ticker.state().revealed).toBe(expected.length - 3);
  });

  it('holds each phase for its own time', () => {
    ticker.update(inputs());
    const at = (ms: number) => {
      vi.advanceTimersByTime(ms);
      return ticker.state().phase;
    };
    expect(at(9_999)).toBe('hold');
    expect(at(1)).toBe('hold-exit');
    expect(at(499)).toBe('hold-exit');
    expect(at(1)).toBe('gap');
    expect(ticker.output().line).toBe('');
    expect(at(500)).toBe('progress');
    expect(ticker.output().beatId).toBe('ground_truth');
    vi.advanceTimersByTime(8_999);
    expect(ticker.output().beatId).toBe('ground_truth');
    vi.advanceTimersByTime(1);
    expect(ticker.output().beatId).toBe('blockers');
  });

  it.each([
    ['one query is shown without rotation', 1, null],
    ['four queries show 3,250 ms each', 4, 3_250],
    ['ten queries show 2,800 ms each', 10, 2_800],
    ['two queries show 6,500 ms each', 2, 6_500],
  ])('%s', (_name, count, stepMs) => {
    const queries = Array.from({ length: count }, (_, i) => `query ${i}`);
    expect(queryStepMs(count)).toBe(stepMs);
    ticker.update(inputs({ webQueries: queries }));
    vi.advanceTimersByTime(COVER_MS + 9_000 + 7_000 + 10_000);
    expect(ticker.output().beatId).toBe('web_research');
    expect(ticker.output().query).toBe('query 0');
    const shown: string[] = [];
    const off = ticker.subscribe(() => shown.push(ticker.output().query));
    let elapsed = 0;
    if (stepMs === null) {
      vi.advanceTimersByTime(12_999);
      elapsed = 12_999;
      expect(shown).toEqual([]);
    } else {
      vi.advanceTimersByTime(stepMs - 1);
      expect(shown).toEqual([]);
      vi.advanceTimersByTime(1);
      expect(shown).toEqual(['query 1']);
      const rounds = Math.floor((13_000 - 1 - stepMs) / stepMs);
      vi.advanceTimersByTime(rounds * stepMs);
      elapsed = stepMs + rounds * stepMs;
      expect(shown.length).toBe(1 + rounds);
      expect(shown[shown.length - 1]).toBe(`query ${(1 + rounds) % count}`);
    }
    off();
    vi.advanceTimersByTime(13_000 - elapsed);
    expect(ticker.output().beatId).toBe('considering');
    expect(ticker.output().query).toBe('');
  });

  it('pausing freezes the ticker at its beat; resuming carries on from it', () => {
    ticker.update(inputs());
    vi.advanceTimersByTime(COVER_MS + 9_000 + 100);
    expect(ticker.output().beatId).toBe('blockers');
    ticker.update(inputs({ paused: true }));
    vi.advanceTimersByTime(600_000);
    expect(ticker.output().beatId).toBe('blockers');
    expect(ticker.output().line).toBe('Checking for potential blockers…');
    ticker.update(inputs({ paused: false }));
    vi.advanceTimersByTime(6_999);
    expect(ticker.output().beatId).toBe('blockers');
    vi.advanceTimersByTime(1);
    expect(ticker.output().beatId).toBe('mapping');
  });

  it('the agents speaking stops the timers and makes the hat ready', () => {
    ticker.update(inputs());
    vi.advanceTimersByTime(5_000);
    ticker.update(inputs({ speechActive: true }));
    expect(ticker.output().hatReady).toBe(true);
    vi.advanceTimersByTime(600_000);
    expect(ticker.state().phase).toBe('hold');
  });

  it('an update with equal inputs does not restart the running timer', () => {
    ticker.update(inputs());
    for (let i = 0; i < 9; i += 1) {
      vi.advanceTimersByTime(1_000);
      ticker.update(inputs());
    }
    vi.advanceTimersByTime(1_000);
    expect(ticker.state().phase).toBe('hold-exit');
  });

  it.each([
    ['one line', ['Tests pass'], ['Tests pass'], 3_000],
    ['three lines', ['A is true', 'B is true', 'C is true'], ['B is true', 'C is true', 'A is true'], 9_000],
  ])('cycles the truth lines once the cover is complete: %s', (_name, truthLines, after, wrapMs) => {
    ticker.update(inputs({ truthLines }));
    vi.advanceTimersByTime(COVER_MS + 9_000 + 7_000 + 10_000 + 8_000);
    expect(ticker.output()).toMatchObject({ beatId: 'locking', line: truthLines[0], cycling: true, hatReady: false });
    const seen: string[] = [];
    const off = ticker.subscribe(() => seen.push(ticker.output().line));
    vi.advanceTimersByTime(wrapMs - 1);
    expect(ticker.output().hatReady).toBe(false);
    vi.advanceTimersByTime(1);
    off();
    expect(seen).toEqual(after);
    expect(ticker.output().hatReady).toBe(true);
  });

  it('without truth lines the last beat stays and the hat waits', () => {
    ticker.update(inputs());
    vi.advanceTimersByTime(600_000);
    expect(ticker.output()).toMatchObject({ line: 'Locking the approach…', cycling: false, hatReady: false });
  });

  it('speech over the truth lines shows the beat, not a line', () => {
    ticker.update(inputs({ truthLines: ['X'] }));
    vi.advanceTimersByTime(COVER_MS + 34_000);
    ticker.update(inputs({ truthLines: ['X'], speechActive: true }));
    expect(ticker.output()).toMatchObject({ line: 'Locking the approach…', cycling: false, hatReady: true });
  });

  it('a new job id starts over at the hold', () => {
    ticker.update(inputs());
    vi.advanceTimersByTime(COVER_MS + 20_000);
    ticker.update(inputs({ jobId: 'job-2' }));
    expect(ticker.state()).toMatchObject({ jobId: 'job-2', phase: 'hold', beat: 0, revealed: 0, truthWrapped: false });
    expect(ticker.output().line).toBe(BRIEFING_LINE);
    vi.advanceTimersByTime(9_999);
    expect(ticker.state().phase).toBe('hold');
  });
});
