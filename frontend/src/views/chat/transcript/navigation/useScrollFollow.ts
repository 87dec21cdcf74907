// The scroll follower of a feed: it pins the user's newest message near the
// top while the chat runs, with a runway below that shrinks as the reply
// grows, keeps the newest output in view while the user does not scroll away,
// and jumps to the bottom when a chat is first shown.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef } from 'react';

const FOLLOW_ZONE = 72;
const PROGRAMMATIC_MS = 80;
const STOP_KEYS = new Set(['ArrowUp', 'ArrowDown', 'PageUp', 'PageDown', 'Home', 'End', ' ']);

export interface RunwayInput {
  viewport: number;
  topOffset: number;
  anchorHeight: number;
  composerHeight: number;
  below: number;
  laneForm: boolean;
  tallestLiveChrome: number;
}

/** The runway under a pinned message: what is left of the viewport, but never less than the minimum. */
export function runwayHeight(input: RunwayInput): { height: number; atMinimum: boolean } {
  const minimum = Math.max(input.laneForm ? 80 : 200, input.tallestLiveChrome + 56);
  const left = input.viewport - input.topOffset - input.anchorHeight - input.composerHeight - input.below;
  return left <= minimum ? { height: minimum, atMinimum: true } : { height: left, atMinimum: false };
}

export const pinOffset = (viewport: number, laneForm: boolean) => (laneForm ? 8 : Math.round(viewport * 0.06));

/** The tallest live chrome (working dots, streaming reasoning) of the anchor's block and the blocks after it; the history above is not searched. */
function tallestLiveChrome(anchor: HTMLElement): number {
  let tallest = 0;
  for (let block: Element | null = anchor; block; block = block.nextElementSibling) {
    for (const element of block.querySelectorAll<HTMLElement>('.live-indicator, .message-reasoning')) tallest = Math.max(tallest, element.offsetHeight);
  }
  return tallest;
}

export function useScrollFollow(options: {
  container: React.RefObject<HTMLElement | null>;
  pad: React.RefObject<HTMLElement | null>;
  blockElements: React.MutableRefObject<Map<string, HTMLElement>>;
  chatId: string;
  anchorId: string;
  laneForm: boolean;
  hasContent: boolean;
}) {
  const { container, pad, blockElements, chatId, anchorId, laneForm, hasContent } = options;
  const follow = useRef(true);
  const programmaticUntil = useRef(0);
  const atMinimum = useRef(false);
  const lastContent = useRef(0);
  const shownChat = useRef('');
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

  // Changing the chat turns following back on.
  useEffect(() => {
    follow.current = true;
  }, [chatId]);

  // A chat shown for the first time with content jumps to its bottom.
  useLayoutEffect(() => {
    if (!hasContent || shownChat.current === chatId) return undefined;
    shownChat.current = chatId;
    toBottom();
    if (anchorId) return undefined;
    const frame = requestAnimationFrame(() => toBottom());
    return () => cancelAnimationFrame(frame);
  }, [chatId, hasContent, anchorId, toBottom]);

  // A new anchor: following on, the runway recomputed, the anchor pinned near the top.
  useLayoutEffect(() => {
    if (!anchorId) return;
    const box = container.current;
    const anchor = blockElements.current.get(anchorId);
    if (!box || !anchor) return;
    follow.current = true;
    recomputeRunway();
    const boxTop = box.getBoundingClientRect().top;
    const target = anchor.getBoundingClientRect().top - boxTop + box.scrollTop - pinOffset(box.clientHeight, laneForm);
    const reach = box.scrollHeight - box.clientHeight;
    if (target > reach && pad.current) {
      const current = parseFloat(lastRunway.current) || 0;
      setRunway(`${current + (target - reach)}px`);
    }
    scrollTo(Math.max(0, target));
    lastContent.current = contentHeight();
  }, [anchorId, blockElements, container, contentHeight, laneForm, pad, recomputeRunway, scrollTo]);

  // The blocks and the viewport are watched for size changes instead of polled every frame: a
  // resize observer is told after the engine's own layout of the frame, so it forces no extra
  // layout, and a scroll it makes is painted in the same frame as the growth that asked for it.
  // The runway is not watched (the follower itself sizes it). While an anchor is pinned the runway
  // follows the content and a full reply is kept at the bottom; without an anchor new content
  // keeps the bottom in view while following. The runway is sized in the frame after the change,
  // never inside the engine's round of size notifications: its height is part of the content's,
  // which other watchers (the conversation rail) observe, and a watched size changed in that round
  // is dropped by the engine with a "ResizeObserver loop" error.
  const observer = useRef<ResizeObserver | null>(null);
  useEffect(() => {
    if (!anchorId) recomputeRunway();
    const box = container.current;
    if (!box || typeof ResizeObserver !== 'function') return undefined;
    let frame = 0;
    const runwayNextFrame = () => {
      if (frame) return;
      frame = requestAnimationFrame(() => {
        frame = 0;
        recomputeRunway();
        if (follow.current && atMinimum.current) toBottom();
      });
    };
    const watching = new ResizeObserver((entries) => {
      const height = contentHeight();
      const grown = height !== lastContent.current;
      lastContent.current = height;
      if (anchorId && (grown || entries.some((entry) => entry.target === box))) runwayNextFrame();
      if (grown && follow.current && (!anchorId || atMinimum.current)) toBottom();
    });
    watching.observe(box);
    for (const element of blockElements.current.values()) watching.observe(element);
    observer.current = watching;
    return () => {
      observer.current = null;
      watching.disconnect();
      if (frame) cancelAnimationFrame(frame);
    };
  }, [anchorId, blockElements, container, contentHeight, recomputeRunway, toBottom]);

  // The user's own movement turns following off; a scroll near the bottom turns it on again.
  useEffect(() => {
    const box = container.current;
    if (!box) return undefined;
    const off = () => {
      follow.current = false;
    };
    const onKey = (event: KeyboardEvent) => {
      if (STOP_KEYS.has(event.key) && !(event.target as Element | null)?.closest('textarea, input')) off();
    };
    let pending = false;
    const onScroll = () => {
      if (pending) return;
      pending = true;
      requestAnimationFrame(() => {
        pending = false;
        if (performance.now() < programmaticUntil.current) return;
        follow.current = box.scrollHeight - box.scrollTop - box.clientHeight <= FOLLOW_ZONE;
      });
    };
    box.addEventListener('wheel', off, { passive: true });
    box.addEventListener('touchmove', off, { passive: true });
    box.addEventListener('keydown', onKey);
    box.addEventListener('scroll', onScroll, { passive: true });
    return () => {
      box.removeEventListener('wheel', off);
      box.removeEventListener('touchmove', off);
      box.removeEventListener('keydown', onKey);
      box.removeEventListener('scroll', onScroll);
    };
  }, [container, pad]);

  return useMemo(
    () => ({
      stopFollowing: () => {
        follow.current = false;
      },
      isFollowing: () => follow.current,
      markProgrammatic: () => {
        programmaticUntil.current = performance.now() + PROGRAMMATIC_MS;
      },
      /** Watches a block drawn in the feed (or stops when it goes). */
      watchBlock: (element: HTMLElement, on: boolean) => {
        if (on) observer.current?.observe(element);
        else observer.current?.unobserve(element);
      },
    }),
    [],
  );
}
