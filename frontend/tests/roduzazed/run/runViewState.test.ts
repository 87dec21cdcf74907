// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { RingTopologyMachine, RunViewStateMachine, showsSeatB, type RingTopologyState, type RunViewState } from '../../../src/roduzazed/run/runViewState';

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

type ViewStep = { active: boolean; reducedMotion?: boolean; wait: number; expect: RunViewState };

describe('run view state', () => {
  it.each<[string, boolean, ViewStep[], number]>([
    ['a settled job starts in the chat', true, [{ active: false, wait: 5_000, expect: 'chat' }], 0],
    ['a live job shows the ring', false, [{ active: true, wait: 5_000, expect: 'ring' }], 0],
    [
      'settling returns to the chat after 1,350 ms',
      false,
      [
        { active: true, wait: 0, expect: 'ring' },
        { active: false, wait: 1_349, expect: 'returning' },
        { active: false, wait: 1, expect: 'chat' },
      ],
      1,
    ],
    ['with reduced motion settling goes to the chat at once', false, [{ active: false, reducedMotion: true, wait: 0, expect: 'chat' }], 1],
    [
      'a job that goes live again while returning shows the ring and stays',
      false,
      [
        { active: false, wait: 1_000, expect: 'returning' },
        { active: true, wait: 5_000, expect: 'ring' },
      ],
      0,
    ],
    [
      'a settled job that is resumed shows the ring',
      true,
      [
        { active: true, wait: 0, expect: 'ring' },
        { active: false, reducedMotion: true, wait: 0, expect: 'chat' },
      ],
      1,
    ],
  ])('%s', (_name, settled, steps, scrolls) => {
    let scrolled = 0;
    const machine = new RunViewStateMachine(settled, () => (scrolled += 1));
    for (const step of steps) {
      machine.update({ active: step.active, reducedMotion: step.reducedMotion ?? false });
      vi.advanceTimersByTime(step.wait);
      expect(machine.get()).toBe(step.expect);
    }
    vi.advanceTimersByTime(1_000);
    expect(scrolled).toBe(scrolls);
    machine.dispose();
  });

  it('asks for the scroll to the session card 40 ms after entering the chat', () => {
    let scrolled = 0;
    const machine = new RunViewStateMachine(false, () => (scrolled += 1));
    machine.update({ active: false, reducedMotion: true });
    vi.advanceTimersByTime(39);
    expect(scrolled).toBe(0);
    vi.advanceTimersByTime(1);
    expect(scrolled).toBe(1);
  });
});

describe('ring topology animation', () => {
  const timeline = (machine: RingTopologyMachine, totalMs: number) => {
    const seen: [number, RingTopologyState][] = [];
    let at = 0;
    const off = machine.subscribe(() => seen.push([at, machine.get()]));
    for (; at < totalMs; at += 5) vi.advanceTimersByTime(5);
    off();
    return seen;
  };

  it('becoming dual runs beat, split, lock, settled', () => {
    const machine = new RingTopologyMachine(false);
    machine.update(true, false);
    expect(machine.get()).toBe('beat');
    expect(timeline(machine, 4_000)).toEqual([
      [650, 'split'],
      [2_630, 'lock'],
      [3_285, 'settled'],
    ]);
  });

  it('falling back runs merge-beat, merge, idle', () => {
    const machine = new RingTopologyMachine(true);
    machine.update(false, false);
    expect(machine.get()).toBe('merge-beat');
    expect(timeline(machine, 3_000)).toEqual([
      [650, 'merge'],
      [2_450, 'idle'],
    ]);
  });

  it.each<[boolean, RingTopologyState]>([
    [true, 'settled'],
    [false, 'idle'],
  ])('with reduced motion dual=%s jumps to %s', (dual, state) => {
    const machine = new RingTopologyMachine(!dual);
    machine.update(dual, true);
    expect(machine.get()).toBe(state);
    expect(timeline(machine, 4_000)).toEqual([]);
  });

  it('falling back during the split stops the split', () => {
    const machine = new RingTopologyMachine(false);
    machine.update(true, false);
    vi.advanceTimersByTime(1_000);
    expect(machine.get()).toBe('split');
    machine.update(false, false);
    expect(machine.get()).toBe('merge-beat');
    vi.advanceTimersByTime(5_000);
    expect(machine.get()).toBe('idle');
  });

  it('an unchanged layout restarts nothing', () => {
    const machine = new RingTopologyMachine(false);
    machine.update(true, false);
    vi.advanceTimersByTime(600);
    machine.update(true, false);
    vi.advanceTimersByTime(55);
    expect(machine.get()).toBe('split');
  });

  it.each<[RingTopologyState, boolean]>([
    ['idle', false],
    ['beat', false],
    ['split', true],
    ['lock', true],
    ['settled', true],
    ['merge-beat', true],
    ['merge', false],
  ])('seat B in %s: %s', (state, shown) => {
    expect(showsSeatB(state)).toBe(shown);
  });
});
