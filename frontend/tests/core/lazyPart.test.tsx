import { act, Suspense } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { LATER_TRY_MS, lazyPart, PART_NOT_LOADED, RETRY_AFTER_MS } from '../../src/core/lazyPart';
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

  it('draws itself in every place it stands once its file can be had again, and keeps trying while it cannot', async () => {
    vi.useFakeTimers();
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    vi.spyOn(console, 'error').mockImplementation(() => {});
    // The server is away for the two quick tries and the first two later ones, then back.
    const load = loader(4);
    const Part = lazyPart(load, (props) => <span className="kept">{props.text}</span>);
    await act(async () =>
      page.root.render(
        <div>
          <Suspense fallback={<span className="waiting" />}>
            <Part text="first" />
            <Part text="second" />
          </Suspense>
        </div>,
      ),
    );
    await settle();
    await settle();
    const container = page.container;
    expect(container.querySelectorAll('[data-testid=part-not-loaded]')).toHaveLength(2);
    await settle(LATER_TRY_MS);
    expect(load).toHaveBeenCalledTimes(3);
    expect(container.querySelectorAll('[data-testid=part-not-loaded]')).toHaveLength(2);
    // Each later try waits twice as long as the one before.
    await settle(2 * LATER_TRY_MS);
    expect(load).toHaveBeenCalledTimes(4);
    expect(container.querySelectorAll('[data-testid=part-not-loaded]')).toHaveLength(2);
    await settle(4 * LATER_TRY_MS);
    await settle();
    expect(load).toHaveBeenCalledTimes(5);
    expect([...container.querySelectorAll('.loaded')].map((node) => node.textContent)).toEqual(['first', 'second']);
    expect(container.querySelector('[data-testid=part-not-loaded]')).toBeNull();
    await settle(20 * LATER_TRY_MS);
    expect(load).toHaveBeenCalledTimes(5);
  });
});
