// Work asked for after the first paint waits for a painted frame and the document's load, whichever
// comes last, and never runs once cancelled.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { afterPaintAndLoad } from '../../src/core/afterPaintAndLoad';

let frames: FrameRequestCallback[] = [];
let readyState: DocumentReadyState = 'loading';

beforeEach(() => {
  vi.useFakeTimers();
  frames = [];
  readyState = 'loading';
  vi.stubGlobal('requestAnimationFrame', (run: FrameRequestCallback) => frames.push(run));
  vi.stubGlobal('cancelAnimationFrame', (id: number) => {
    frames[id - 1] = () => undefined;
  });
  vi.spyOn(document, 'readyState', 'get').mockImplementation(() => readyState);
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const paintFrame = () => {
  for (const run of frames.splice(0)) run(0);
  vi.runAllTimers();
};
const load = () => {
  readyState = 'complete';
  window.dispatchEvent(new Event('load'));
  vi.runAllTimers();
};

describe('work after the first paint and the load', () => {
  it.each([
    ['painted, then loaded', [paintFrame, load]],
    ['loaded, then painted', [load, paintFrame]],
  ])('runs once both have come: %s', (_name, steps) => {
    const then = vi.fn();
    afterPaintAndLoad(then);
    steps[0]();
    expect(then).not.toHaveBeenCalled();
    steps[1]();
    expect(then).toHaveBeenCalledTimes(1);
    // A later load or frame does not run it again.
    load();
    paintFrame();
    expect(then).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['before the frame', () => undefined],
    ['after the frame, before the load', paintFrame],
  ])('never runs once cancelled %s', (_name, before) => {
    const then = vi.fn();
    const cancel = afterPaintAndLoad(then);
    before();
    cancel();
    paintFrame();
    load();
    vi.advanceTimersByTime(1000);
    expect(then).not.toHaveBeenCalled();
  });
});
