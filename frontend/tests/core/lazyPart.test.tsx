import { act, Suspense } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { lazyPart, PART_NOT_LOADED, RETRY_AFTER_MS } from '../../src/core/lazyPart';
import { testRoot } from '../support/testRoot';

const page = testRoot();

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

function Shown({ text }: { text: string }) {
  return <p className="loaded">{text}</p>;
}

/** A loader that fails `failures` times, then gives the part. */
function loader(failures: number) {
  let calls = 0;
  const load = vi.fn(async () => {
    calls += 1;
    if (calls <= failures) throw new TypeError('Failed to fetch dynamically imported module');
    return { default: Shown };
  });
  return load;
}

async function settle(ms = RETRY_AFTER_MS + 50) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

describe('a part of the page loaded on demand', () => {
  it.each([
    ['loads at the first try', 0, true],
    ['loads at the second try after a blip', 1, true],
    ['says so in its place when it cannot be had, keeping the rest of the page', 2, false],
  ])('%s', async (_name, failures, loads) => {
    vi.useFakeTimers();
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const load = loader(failures);
    const Part = lazyPart(load, (props) => <span className="kept">{props.text}</span>);
    await act(async () =>
      page.root.render(
        <div>
          <h1>The rest of the page</h1>
          <Suspense fallback={<span className="waiting" />}>
            <Part text="the message" />
          </Suspense>
        </div>,
      ),
    );
    await settle();
    await settle();
    const container = page.container;
    expect(container.querySelector('h1')?.textContent).toBe('The rest of the page');
    if (loads) {
      expect(container.querySelector('.loaded')?.textContent).toBe('the message');
      expect(container.querySelector('[data-testid=part-not-loaded]')).toBeNull();
    } else {
      expect(container.querySelector('[data-testid=part-not-loaded]')?.textContent).toContain(PART_NOT_LOADED);
      expect(container.querySelector('.kept')?.textContent).toBe('the message');
    }
    expect(load).toHaveBeenCalledTimes(Math.min(failures + 1, 2));
  });
});
