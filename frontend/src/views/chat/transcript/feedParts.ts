// A chat's feed as the transcript reads it: its sealed and live items, the
// running turn, and the blocks they group into.
import { useCallback, useMemo, useRef, useSyncExternalStore } from 'react';

import { liveThreadFeedItems, sealedThreadFeedItems, subscribeThreadFeed, threadActiveRun } from '../../../feed/feedStore';
import type { FeedItem } from '../../../feed/feedItem';
import { groupBlocks, type Block, type Grouping } from './blocks';

export function useFeedPart(chatId: string, kind: 'sealed' | 'live'): readonly FeedItem[] {
  const subscribe = useCallback((notify: () => void) => subscribeThreadFeed(chatId, notify, kind), [chatId, kind]);
  const read = useCallback(() => (kind === 'sealed' ? sealedThreadFeedItems(chatId) : liveThreadFeedItems(chatId)), [chatId, kind]);
  return useSyncExternalStore(subscribe, read, read);
}

export function useActiveRun(chatId: string): { turnId: string; model: string } {
  const subscribe = useCallback((notify: () => void) => subscribeThreadFeed(chatId, notify, 'run'), [chatId]);
  const read = useCallback(() => {
    const run = threadActiveRun(chatId);
    return `${run.turnId}\u0000${run.model}`;
  }, [chatId]);
  const key = useSyncExternalStore(subscribe, read, read);
  const [turnId, model] = key.split('\u0000');
  return { turnId, model };
}

/** Blocks regrouped incrementally from the previous grouping of the same chat. */
export function useBlocks(items: readonly FeedItem[], chatId: string): readonly Block[] {
  const previous = useRef<{ chatId: string; grouping: Grouping } | null>(null);
  return useMemo(() => {
    const prior = previous.current && previous.current.chatId === chatId ? previous.current.grouping : null;
    const grouping = groupBlocks(items, prior);
    previous.current = { chatId, grouping };
    return grouping.blocks;
  }, [items, chatId]);
}

/** The newest user or Roduzazed block of the tail, else of the sealed blocks. */
export function newestAnchor(blocks: readonly Block[], liveBlocks: readonly Block[]): Block | undefined {
  const isAnchor = (block: Block) => block.role === 'user' || block.role === 'roduzazed';
  for (let i = liveBlocks.length - 1; i >= 0; i -= 1) if (isAnchor(liveBlocks[i])) return liveBlocks[i];
  for (let i = blocks.length - 1; i >= 0; i -= 1) if (isAnchor(blocks[i])) return blocks[i];
  return undefined;
}
