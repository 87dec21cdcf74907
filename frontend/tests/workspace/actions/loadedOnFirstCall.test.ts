// A group of actions fetched on its first call: the call waits for the file, later calls go to it
// at once (as a static import's would), and a download that fails is tried again.
import { afterEach, describe, expect, it, vi } from 'vitest';

import { RETRY_AFTER_MS } from '../../../src/core/lazyPart';
import { callOnFirstLoad, loadedOnFirstCall } from '../../../src/workspace/actions/loadedOnFirstCall';

afterEach(() => {
  vi.useRealTimers();
});

function group(log: string[]) {
  return {
    undo: async (path: string) => {
      log.push(`undo ${path}`);
      return path.length;
    },
  };
}

describe('a group of actions loaded on its first call', () => {
  it('loads its file once, on the first call, and answers every call', async () => {
    const log: string[] = [];
    let loads = 0;
    const lazy = loadedOnFirstCall(async () => {
      loads += 1;
      return group(log);
    });
    const undo = callOnFirstLoad(lazy, (loaded) => loaded.undo);
    expect(loads).toBe(0);
    expect(lazy.now()).toBeNull();

    const [first, second] = await Promise.all([undo('/a.txt'), undo('/bb.txt')]);
    expect([first, second]).toEqual([6, 7]);
    expect(loads).toBe(1);
    expect(log).toEqual(['undo /a.txt', 'undo /bb.txt']);

    // Once the file is in, a call reaches the action before the caller's next statement.
    void undo('/c.txt');
    expect(log).toEqual(['undo /a.txt', 'undo /bb.txt', 'undo /c.txt']);
    expect(loads).toBe(1);
  });

  it('tries a download that failed once more, and a later call again after both failed', async () => {
    vi.useFakeTimers();
    const log: string[] = [];
    let tries = 0;
    let failing = 3;
    const lazy = loadedOnFirstCall(async () => {
      tries += 1;
      if (failing > 0) {
        failing -= 1;
        throw new Error('file not had');
      }
      return group(log);
    });
    const undo = callOnFirstLoad(lazy, (loaded) => loaded.undo);

    const failed = undo('/a.txt');
    const seen = failed.then(
      () => 'answered',
      (error: Error) => error.message,
    );
    await vi.advanceTimersByTimeAsync(RETRY_AFTER_MS);
    expect(await seen).toBe('file not had');
    expect(tries).toBe(2);
    expect(log).toEqual([]);

    const answered = undo('/b.txt');
    await vi.advanceTimersByTimeAsync(RETRY_AFTER_MS);
    expect(await answered).toBe(6);
    expect(tries).toBe(4);
    expect(log).toEqual(['undo /b.txt']);
  });
});
