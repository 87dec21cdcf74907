// The transcript's earlier pages: how many of a chat's blocks are drawn (the newest page, then a page more each
// time the reader asks), the scroll position kept while an earlier page is drawn above, and, in a long chat whose
// reader stays at its end, the earlier turns the page lets go of (the desktop's store keeps them) and brings back
// from the store when the reader pages up to them.
import { startTransition, useEffect, useLayoutEffect, useRef, useState, type RefObject } from 'react';

import { isDesktopShell } from '../../../core/bridge';
import { hydrateThreadFeed, letGoOfEarlierItems, threadFeedLetGo } from '../../../feed/feedStore';
import { loadBrainFeed } from '../../../threads/brainCommands';
import { earlierCut, PAGE_SIZE, type Block } from './blocks';

interface Follower {
  stopFollowing: () => void;
  markProgrammatic: () => void;
}

export interface EarlierPagesOptions {
  chatId: string;
  /** The blocks the transcript draws from (a settled run's room collapsed). */
  blocks: readonly Block[];
  /** The chat's blocks as grouped, before any collapse: where a cut can fall. */
  grouped: readonly Block[];
  collapseRoduzazed: boolean;
  running: boolean;
  container: RefObject<HTMLDivElement | null>;
  follower: Follower;
}

export interface EarlierPages {
  /** Blocks not drawn, the ones let go of included: what the row above the drawn ones counts. */
  hidden: number;
  /** The blocks drawn, oldest first. */
  visible: readonly Block[];
  loading: boolean;
  loadEarlier: () => void;
}

export function useEarlierPages({ chatId, blocks, grouped, collapseRoduzazed, running, container, follower }: EarlierPagesOptions): EarlierPages {
  const [shown, setShown] = useState(PAGE_SIZE);
  const [loading, setLoading] = useState(false);
  const keepAt = useRef<{ height: number; top: number } | null>(null);

  useEffect(() => {
    setShown(PAGE_SIZE);
    setLoading(false);
  }, [chatId]);

  // The turns the feed let go of (the core's store keeps them) count among the hidden blocks.
  const letGo = collapseRoduzazed ? 0 : threadFeedLetGo(chatId);
  const undrawn = Math.max(0, blocks.length - shown);

  const canLetGo = isDesktopShell() && !collapseRoduzazed && !running && shown <= PAGE_SIZE && !loading;
  const refusedCut = useRef('');
  useEffect(() => {
    if (!canLetGo) return;
    const cut = earlierCut(grouped);
    if (!cut || refusedCut.current === cut.firstKeptId) return;
    if (!letGoOfEarlierItems(chatId, cut.firstKeptId, cut.blocks)) refusedCut.current = cut.firstKeptId;
  }, [canLetGo, grouped, chatId]);

  const loadEarlier = () => {
    follower.stopFollowing();
    const box = container.current;
    if (box) keepAt.current = { height: box.scrollHeight, top: box.scrollTop };
    setLoading(true);
    // Every block there is, drawn or not: the turns let go of come back as the blocks the row counted.
    const total = blocks.length + letGo;
    const fromStore = letGo > 0 && shown + PAGE_SIZE > blocks.length;
    const ready = fromStore
      ? loadBrainFeed(chatId).then((items) => hydrateThreadFeed(chatId, Array.isArray(items) ? items : []))
      : new Promise<void>((resolve) => setTimeout(resolve, 140));
    ready.then(
      () => {
        // The earlier page is drawn as a transition: its markdown is worked out between frames, not in one long task.
        startTransition(() => {
          setShown((count) => Math.min(total, count + PAGE_SIZE));
          setLoading(false);
        });
      },
      (error) => {
        console.warn('[thread-feed] the earlier turns did not load:', error);
        keepAt.current = null;
        setLoading(false);
      },
    );
  };

  useLayoutEffect(() => {
    const box = container.current;
    const kept = keepAt.current;
    if (!box || !kept || loading) return;
    keepAt.current = null;
    follower.markProgrammatic();
    box.scrollTop = kept.top + (box.scrollHeight - kept.height);
  }, [shown, loading, follower, container]);

  return { hidden: undrawn + letGo, visible: undrawn > 0 ? blocks.slice(undrawn) : blocks, loading, loadEarlier };
}
