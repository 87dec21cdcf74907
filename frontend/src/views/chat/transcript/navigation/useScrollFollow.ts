// The scroll follower of a feed: it pins the user's newest message near the
// top while the chat runs, with a runway below that shrinks as the reply
// grows, keeps the newest output in view while the user does not scroll away,
// and jumps to the bottom when a chat is first shown.
import { useMemo } from 'react';

import { useAnchorPin } from './useAnchorPin';
import { PROGRAMMATIC_MS, useFeedScroller } from './useFeedScroller';
import { useFollowObserver } from './useFollowObserver';
import { useUserScrollStops } from './useUserScrollStops';

export { pinOffset, runwayHeight, type RunwayInput } from './runway';

export function useScrollFollow(options: {
  container: React.RefObject<HTMLElement | null>;
  pad: React.RefObject<HTMLElement | null>;
  blockElements: React.MutableRefObject<Map<string, HTMLElement>>;
  chatId: string;
  anchorId: string;
  laneForm: boolean;
  hasContent: boolean;
}) {
  const scroller = useFeedScroller(options);
  useAnchorPin(options, scroller);
  const observer = useFollowObserver(options, scroller);
  useUserScrollStops(options, scroller);
  const { follow, programmaticUntil } = scroller;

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
