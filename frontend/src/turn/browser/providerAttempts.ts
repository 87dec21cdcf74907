// A turn's provider call, tried up to four times with waits of 1, 3 and 5
// seconds: the start and stall time-outs, an empty answer and a stream cut
// short always again; a network failure or status 408, 429 or 500 and above
// only while no output of that attempt had arrived; a cancellation never.
import { isAbort, type CallFailure } from '../../llm/client/errors';

export const ATTEMPT_WAITS_MS = [1000, 3000, 5000] as const;

const ALWAYS_AGAIN = new Set(['OpenRouterStreamIdleTimeout', 'ModelResponseStartTimeout', 'ProviderEmptyResponse', 'ProviderStreamTruncated']);

/** Whether a failed attempt is tried again. */
export function triesAgain(error: unknown, outputArrived: boolean): boolean {
  if (!(error instanceof Error) || isAbort(error)) return false;
  const failure = error as CallFailure;
  if (ALWAYS_AGAIN.has(failure.name)) return true;
  if (outputArrived || failure.responseStarted) return false;
  const status = typeof failure.status === 'number' ? failure.status : Number.NaN;
  if (status === 408 || status === 429 || status >= 500) return true;
  return failure.network === true;
}

export interface Attempt {
  /** 1 for the first try. */
  number: number;
  /** To be called when the attempt's first output (text, reasoning or a tool call) arrives. */
  noteOutput(): void;
}

const sleep = (ms: number, signal?: AbortSignal) =>
  new Promise<void>((resolve, reject) => {
    if (signal?.aborted) return reject(Object.assign(new Error('The request was aborted.'), { name: 'AbortError' }));
    const timer = setTimeout(done, ms);
    function done() {
      signal?.removeEventListener('abort', stop);
      resolve();
    }
    function stop() {
      clearTimeout(timer);
      reject(Object.assign(new Error('The request was aborted.'), { name: 'AbortError' }));
    }
    signal?.addEventListener('abort', stop, { once: true });
  });

export async function withAttempts<T>(
  call: (attempt: Attempt) => Promise<T>,
  options: { signal?: AbortSignal; wait?: (ms: number, signal?: AbortSignal) => Promise<void>; onRetry?: (error: unknown, next: number) => void } = {},
): Promise<T> {
  const wait = options.wait ?? sleep;
  for (let number = 1; ; number += 1) {
    let output = false;
    try {
      return await call({ number, noteOutput: () => (output = true) });
    } catch (error) {
      const pause = ATTEMPT_WAITS_MS[number - 1];
      if (pause === undefined || options.signal?.aborted || !triesAgain(error, output)) throw error;
      options.onRetry?.(error, number + 1);
      await wait(pause, options.signal);
    }
  }
}
