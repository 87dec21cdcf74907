// The blocks and the viewport are watched for size changes instead of polled every frame: a
// resize observer is told after the engine's own layout of the frame, so it forces no extra
// layout, and a scroll it makes is painted in the same frame as the growth that asked for it.
// The runway is not watched (the follower itself sizes it). While an anchor is pinned the runway
// follows the content and a full reply is kept at the bottom; without an anchor new content
// keeps the bottom in view while following. The runway is sized in the frame after the change,
// never inside the engine's round of size notifications: its height is part of the content's,
// which other watchers (the conversation rail) observe, and a watched size changed in that round
// is dropped by the engine with a "ResizeObserver loop" error.
import { useEffect, useRef } from 'react';

import type { FeedScroller, FeedScrollerInput } from './useFeedScroller';

export function useFollowObserver({ container, blockElements, anchorId }: FeedScrollerInput, scroller: FeedScroller) {
  const { follow, atMinimum, lastContent, toBottom, contentHeight, recomputeRunway } = scroller;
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
  return observer;
}
