// Which failed provider calls a turn tries again, and the waits between tries.
// @vitest-environment node
import { describe, expect, it } from 'vitest';

import { failure } from '../../../src/llm/client/errors';
import { triesAgain, withAttempts } from '../../../src/turn/browser/providerAttempts';
import { estimateTokens, loadTokenizer, roughTokens } from '../../../src/turn/browser/tokenEstimate';
import { fitToBudget } from '../../../src/turn/browser/turnRecords';

describe('provider attempts', () => {
  it.each([
    ['start time-out', failure('late', { name: 'ModelResponseStartTimeout' }), true, true],
    ['stall after output', failure('stalled', { name: 'OpenRouterStreamIdleTimeout', responseStarted: true }), true, true],
    ['empty answer', failure('empty', { name: 'ProviderEmptyResponse' }), false, true],
    ['network failure', failure('offline', { network: true }), false, true],
    ['network failure after output', failure('offline', { network: true }), true, false],
    ['status 429', failure('slow down', { status: 429 }), false, true],
    ['status 408', failure('timeout', { status: 408 }), false, true],
    ['status 503 after output', failure('gone', { status: 503 }), true, false],
    ['status 400', failure('bad', { status: 400 }), false, false],
    ['status 402', failure('vantor.credits_required:OpenRouter', { status: 402 }), false, false],
    ['cancellation', failure('aborted', { name: 'AbortError' }), false, false],
  ])('%s', (_name, error, output, again) => {
    expect(triesAgain(error, output)).toBe(again);
  });

  it('tries four times at most, waiting 1, 3 and 5 seconds', async () => {
    const waits: number[] = [];
    let calls = 0;
    const attempt = withAttempts(
      async () => {
        calls += 1;
        throw failure('late', { name: 'ModelResponseStartTimeout' });
      },
      { wait: async (ms) => void waits.push(ms) },
    );
    await expect(attempt).rejects.toThrow('late');
    expect(calls).toBe(4);
    expect(waits).toEqual([1000, 3000, 5000]);
  });

  it('does not try again once the attempt had output', async () => {
    let calls = 0;
    const attempt = withAttempts(
      async ({ noteOutput }) => {
        calls += 1;
        noteOutput();
        throw failure('reset', { network: true });
      },
      { wait: async () => {} },
    );
    await expect(attempt).rejects.toThrow('reset');
    expect(calls).toBe(1);
  });
});

describe('request size', () => {
  it('counts o200k tokens once loaded, and length ÷ 3.5 rounded up before', async () => {
    expect(roughTokens('abcdefgh')).toBe(3);
    await loadTokenizer();
    expect(estimateTokens('hello world')).toBe(2);
    expect(estimateTokens('<|endoftext|>')).toBeGreaterThan(1);
  });

  it('drops the oldest turns first and always keeps the newest', () => {
    const turn = (text: string) => [{ role: 'user', content: text }];
    const turns = [turn('a'.repeat(400)), turn('b'.repeat(400)), turn('c'.repeat(400))];
    const size = (text: string) => text.length;
    expect(fitToBudget(turns, 100, 1000, size).map((t) => (t[0].content as string)[0])).toEqual(['b', 'c']);
    expect(fitToBudget(turns, 100, 10, size).map((t) => (t[0].content as string)[0])).toEqual(['c']);
    expect(fitToBudget(turns, 100, null, size)).toHaveLength(3);
  });
});
