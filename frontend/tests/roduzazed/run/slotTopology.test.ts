import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import {
  forgetRoduzazedSlotTopology,
  noteRoduzazedSlot,
  resetSlotTopologiesForTests,
  roduzazedSlotTopology,
  setRoduzazedSlotOverride,
  SLOT_LAYOUT_EVENT,
} from '../../../src/roduzazed/run/slotTopology';

type Step = ['note', string, number] | ['override', 'single' | 'dual' | null, number];

describe('slot topology', () => {
  const announced: unknown[] = [];
  const hear = (event: Event) => announced.push((event as CustomEvent).detail);
  beforeEach(() => {
    vi.useFakeTimers();
    announced.length = 0;
    window.addEventListener(SLOT_LAYOUT_EVENT, hear);
  });
  afterEach(() => {
    window.removeEventListener(SLOT_LAYOUT_EVENT, hear);
    resetSlotTopologiesForTests();
    vi.useRealTimers();
  });

  // Each step runs, then time runs on by its milliseconds.
  it.each<[string, Step[], string, boolean]>([
    ['no turns noted: single', [], 'single', false],
    ['only slot a: single', [['note', 'a', 200]], 'single', false],
    ['b within 120 ms wins over a later a', [['note', 'b', 50], ['note', 'a', 200]], 'dual', true],
    ['a then b within the window: dual', [['note', 'a', 100], ['note', 'B', 200]], 'dual', true],
    ['a window of only a after a dual one falls back to single', [['note', 'b', 200], ['note', 'a', 200]], 'single', true],
    ['the window closes 120 ms after the last slot, not the first', [['note', 'b', 100], ['note', 'a', 100], ['note', 'a', 100], ['note', 'a', 200]], 'dual', true],
    ['an override dual makes a single job dual', [['note', 'a', 200], ['override', 'dual', 0]], 'dual', false],
    ['an override single is dropped when the job turns dual', [['override', 'single', 0], ['note', 'b', 200]], 'dual', true],
    ['an override single holds while the job stays single', [['override', 'single', 0], ['note', 'a', 200]], 'single', false],
  ])('%s', (_name, steps, effective, bEverUsed) => {
    for (const [kind, value, wait] of steps) {
      if (kind === 'note') noteRoduzazedSlot('job-1', value as string);
      else setRoduzazedSlotOverride('job-1', value as 'single' | 'dual' | null);
      vi.advanceTimersByTime(wait);
    }
    expect(roduzazedSlotTopology('job-1')).toMatchObject({ effective, bEverUsed });
  });

  it('a b is dual at once, before the window closes', () => {
    noteRoduzazedSlot('job-1', 'b');
    expect(roduzazedSlotTopology('job-1')).toEqual({ architecture: 'dual', user: null, effective: 'dual', bEverUsed: true });
    expect(announced).toEqual([{ jobId: 'job-1', architecture: 'dual', user: null, effective: 'dual', bEverUsed: true }]);
    noteRoduzazedSlot('job-1', 'a');
    vi.advanceTimersByTime(119);
    expect(roduzazedSlotTopology('job-1').effective).toBe('dual');
    vi.advanceTimersByTime(1000);
    // The close decided what was already known: nothing new announced.
    expect(announced).toHaveLength(1);
  });

  it('jobs are kept apart', () => {
    noteRoduzazedSlot('job-1', 'b');
    noteRoduzazedSlot('job-2', 'a');
    vi.advanceTimersByTime(500);
    expect(roduzazedSlotTopology('job-1').effective).toBe('dual');
    expect(roduzazedSlotTopology('job-2').effective).toBe('single');
  });

  it('a forgotten job is announced as single and a pending window does not bring it back', () => {
    noteRoduzazedSlot('job-1', 'b');
    forgetRoduzazedSlotTopology('job-1');
    vi.advanceTimersByTime(500);
    expect(roduzazedSlotTopology('job-1')).toEqual({ architecture: 'single', user: null, effective: 'single', bEverUsed: false });
    expect(announced[announced.length - 1]).toEqual({ jobId: 'job-1', architecture: 'single', user: null, effective: 'single', bEverUsed: false });
  });

  it('ignores a context without a job id', () => {
    noteRoduzazedSlot('  ', 'b');
    vi.advanceTimersByTime(500);
    expect(announced).toEqual([]);
  });
});
