// Where the feed is put when what it shows changes: a new chat follows again,
// a chat shown for the first time jumps to its bottom, and a new anchor is
// pinned near the top with the runway sized under it.
import { useEffect, useLayoutEffect, useRef } from 'react';

import { pinOffset } from './runway';
import type { FeedScroller, FeedScrollerInput } from './useFeedScroller';

export function useAnchorPin(input: FeedScrollerInput & { chatId: string; hasContent: boolean }, scroller: FeedScroller) {
  const { container, pad, blockElements, chatId, anchorId, laneForm, hasContent } = input;
  const { follow, lastContent, lastRunway, setRunway, scrollTo, toBottom, contentHeight, recomputeRunway } = scroller;
  const shownChat = useRef('');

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
}
