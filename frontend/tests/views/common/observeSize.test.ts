// Size watches for measures that write to the page: the next-frame watch measures in the frame after each
// change; the first-frame watch measures its first notification at once (the engine's first round, after
// the frame's layout and before its paint) and later ones in the frame after them.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { observeSizeFromFirstFrame, observeSizeNextFrame } from '../../../src/views/common/observeSize';

class ScriptedResizeObserver {
  static made: ScriptedResizeObserver[] = [];
  watched: Element[] = [];
  disconnected = false;
  constructor(private readonly notify: ResizeObserverCallback) {
    ScriptedResizeObserver.made.push(this);
  }
  observe(element: Element) {
    this.watched.push(element);
  }
  unobserve() {}
  disconnect() {
    this.disconnected = true;
  }
  /** One round of the engine's size notifications. */
  round() {
    if (!this.disconnected) this.notify([], this as unknown as ResizeObserver);
  }
}

let frames: FrameRequestCallback[] = [];
const runFrames = () => {
  for (const frame of frames.splice(0)) frame(0);
};

beforeEach(() => {
  ScriptedResizeObserver.made = [];
  frames = [];
  vi.stubGlobal('ResizeObserver', ScriptedResizeObserver);
  vi.stubGlobal('requestAnimationFrame', (frame: FrameRequestCallback) => frames.push(frame));
  vi.stubGlobal('cancelAnimationFrame', () => {
    frames = [];
  });
});

afterEach(() => vi.unstubAllGlobals());

describe('size watches', () => {
  it.each([
    // watch, measures at the watch's start, after the first round, after that frame, after a second round, after its frame
    ['next frame', observeSizeNextFrame, [0, 0, 1, 1, 2]],
    ['from the first frame', observeSizeFromFirstFrame, [0, 1, 1, 1, 2]],
  ] as const)('%s: when each notification is measured', (_name, watch, expected) => {
    const element = document.createElement('div');
    const measure = vi.fn();
    const stop = watch([element, null], measure);
    const seen = [measure.mock.calls.length];
    const observer = ScriptedResizeObserver.made[0]!;
    expect(observer.watched).toEqual([element]);
    observer.round();
    seen.push(measure.mock.calls.length);
    runFrames();
    seen.push(measure.mock.calls.length);
    observer.round();
    observer.round();
    seen.push(measure.mock.calls.length);
    runFrames();
    seen.push(measure.mock.calls.length);
    expect(seen).toEqual(expected);
    observer.round();
    stop();
    runFrames();
    expect(observer.disconnected).toBe(true);
    expect(measure).toHaveBeenCalledTimes(expected[4]);
  });

  it('from the first frame, without a ResizeObserver: measures once at once', () => {
    vi.stubGlobal('ResizeObserver', undefined);
    const measure = vi.fn();
    const stop = observeSizeFromFirstFrame([document.createElement('div')], measure);
    expect(measure).toHaveBeenCalledTimes(1);
    stop();
  });
});
