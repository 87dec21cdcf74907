import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { SpeechLines, speechSentenceRenders } from '../../../../src/views/roduzazed/run/SpeechLines';
import { testRoot } from '../../../support/testRoot';

const page = testRoot();

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

/** Gives the list a height of its own (the test page lays nothing out): content `height` in a 100 px box, scrolled as a browser scrolls it. */
function measured(box: HTMLElement, height: () => number) {
  let top = 0;
  Object.defineProperty(box, 'scrollHeight', { configurable: true, get: height });
  Object.defineProperty(box, 'clientHeight', { configurable: true, get: () => 100 });
  Object.defineProperty(box, 'scrollTop', { configurable: true, get: () => top, set: (value: number) => (top = Math.max(0, Math.min(value, height() - 100))) });
}

describe('speech lines', () => {
  it('follows the end as it grows, stops when the reader scrolls up, follows again 3 s after the last scroll', async () => {
    let height = 400;
    const render = (text: string) => act(async () => page.root.render(<SpeechLines beat={{ id: 'hole-flow', text, streaming: true }} />));
    await render('One.');
    const box = page.container.querySelector('[data-testid="roduzazed-speech"]') as HTMLElement;
    measured(box, () => height);
    await render('One. Two.');
    expect(box.scrollTop).toBe(300);
    box.dispatchEvent(new Event('scroll'));

    // A reader 5 px from the end stays pinned.
    box.scrollTop = 295;
    box.dispatchEvent(new Event('scroll'));
    height = 500;
    await render('One. Two. Three.');
    expect(box.scrollTop).toBe(400);
    box.dispatchEvent(new Event('scroll'));

    // More than 6 px up: the list stays where the reader put it.
    box.scrollTop = 300;
    box.dispatchEvent(new Event('scroll'));
    height = 600;
    await render('One. Two. Three. Four.');
    expect(box.scrollTop).toBe(300);
    await act(() => vi.advanceTimersByTimeAsync(2_000));
    box.scrollTop = 310;
    box.dispatchEvent(new Event('scroll'));
    await act(() => vi.advanceTimersByTimeAsync(2_999));
    expect(box.scrollTop).toBe(310);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(box.scrollTop).toBe(500);
  });

  it('draws no remaining sentence again when the oldest words are dropped', async () => {
    const render = (text: string, dropped?: number) => act(async () => page.root.render(<SpeechLines beat={{ id: 'hole-flow', text, streaming: false, dropped }} />));
    await render('One. Two. Three.');
    const before = speechSentenceRenders();
    // "One. " (5 characters) left the running text and "Four." came: only "Four." is drawn.
    await render('Two. Three. Four.', 5);
    expect(speechSentenceRenders() - before).toBe(1);
    expect(Array.from(page.container.querySelectorAll('p')).map((p) => p.textContent)).toEqual(['Two.', 'Three.', 'Four.']);
  });

  it('marks only the last sentence live while streaming', async () => {
    await act(async () => page.root.render(<SpeechLines beat={{ id: 'hole-flow', text: 'Done here.\nStill typing', streaming: true }} />));
    const live = () => Array.from(page.container.querySelectorAll('p')).map((p) => p.getAttribute('data-live'));
    expect(live()).toEqual([null, 'true']);
    await act(async () => page.root.render(<SpeechLines beat={{ id: 'hole-flow', text: 'Done here.\nStill typing', streaming: false }} />));
    expect(live()).toEqual([null, null]);
  });
});
