// The feed's scroll state and its moves: whether it follows, when a scroll of
// its own ends, the runway as last written, and scrolling, measuring and
// sizing the runway under the anchor.
import { useCallback, useRef } from 'react';

import { pinOffset, runwayHeight, tallestLiveChrome } from './runway';

export const PROGRAMMATIC_MS = 80;

export interface FeedScrollerInput {
  container: React.RefObject<HTMLElement | null>;
  pad: React.RefObject<HTMLElement | null>;
  blockElements: React.MutableRefObject<Map<string, HTMLElement>>;
  anchorId: string;
  laneForm: boolean;
}

export type FeedScroller = ReturnType<typeof useFeedScroller>;

export function useFeedScroller({ container, pad, blockElements, anchorId, laneForm }: FeedScrollerInput) {
  const follow = useRef(true);
  const programmaticUntil = useRef(0);
  const atMinimum = useRef(false);
  const lastContent = useRef(0);
  const lastRunway = useRef('');

  /** Writes the runway only when it changes (a write makes the next read lay the page out again). */
  const setRunway = useCallback(
    (value: string) => {
      if (value === lastRunway.current) return;
      lastRunway.current = value;
      pad.current?.style.setProperty('--vantor-feed-runway', value);
    },
    [pad],
  );

  const mark = () => {
    programmaticUntil.current = performance.now() + PROGRAMMATIC_MS;
  };

  const scrollTo = useCallback(
    (top: number) => {
      const box = container.current;
      if (!box) return;
      mark();
      box.scrollTop = top;
    },
    [container],
  );

  const toBottom = useCallback(() => {
    const box = container.current;
    if (box) scrollTo(box.scrollHeight);
  }, [container, scrollTo]);

  const contentHeight = useCallback(() => {
    const box = container.current;
    if (!box) return 0;
    return box.scrollHeight - (pad.current?.offsetHeight ?? 0);
  }, [container, pad]);

  const recomputeRunway = useCallback(() => {
    const box = container.current;
    const runway = pad.current;
    const anchor = anchorId ? blockElements.current.get(anchorId) : undefined;
    if (!box || !runway) return;
    if (!anchor) {
      setRunway(`${laneForm ? 80 : 200}px`);
      atMinimum.current = true;
      return;
    }
    const composer = parseFloat(getComputedStyle(box).getPropertyValue('--vantor-composer-h')) || 0;
    const boxTop = box.getBoundingClientRect().top;
    const anchorBox = anchor.getBoundingClientRect();
    const anchorBottom = anchorBox.bottom - boxTop + box.scrollTop;
    const below = Math.max(0, contentHeight() - anchorBottom);
    const chrome = tallestLiveChrome(anchor);
    const result = runwayHeight({
      viewport: box.clientHeight,
      topOffset: pinOffset(box.clientHeight, laneForm),
      anchorHeight: anchorBox.height,
      composerHeight: composer,
      below,
      laneForm,
      tallestLiveChrome: chrome,
    });
    setRunway(`${result.height}px`);
    atMinimum.current = result.atMinimum;
  }, [anchorId, blockElements, container, contentHeight, laneForm, pad, setRunway]);

  return { follow, programmaticUntil, atMinimum, lastContent, lastRunway, setRunway, scrollTo, toBottom, contentHeight, recomputeRunway };
}
