// The transcript of one chat: its sealed items grouped into blocks (the
// newest 13 drawn until the reader asks for more), the live tail of the
// running turn, the empty state, the bottom runway, the scroll follower, the
// conversation rail and reading aloud.
import { memo, startTransition, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, useSyncExternalStore, type ReactNode } from 'react';

import { isDesktopShell } from '../../../core/bridge';
import { liveThreadFeedItems, sealedThreadFeedItems, subscribeThreadFeed, threadActiveRun } from '../../../feed/feedStore';
import type { FeedItem } from '../../../feed/feedItem';
import { useGeneratingChats } from '../../../lanes/generatingChats';
import { useOptionalWorkspaceBrainActions } from '../../../threads/WorkspaceBrainProvider';
import { speechSettings, useTurnSettingsRevision } from '../../../turn/turnSettings';
import { AssistantBlock, sameBlock, SystemMessage, UserMessage } from './BlockViews';
import { collapseRoduzazedRun, groupBlocks, hasVisibleContent, isStartedSessionBlock, loadEarlierLabel, PAGE_SIZE, sealedForBlocks, type Block, type Grouping } from './blocks';
import { FeedViewContext, type FeedViewContextValue } from './MessageActions';
import { PrepPills } from './roduzazed/PrepPills';
import { useSessionCardScroll } from './roduzazed/useSessionCardScroll';
import { ConversationRail } from './navigation/ConversationRail';
import { FeedSelectionMenu } from './navigation/FeedSelectionMenu';
import { useReadAloud } from './navigation/readAloud';
import { useScrollFollow } from './navigation/useScrollFollow';

function useFeedPart(chatId: string, kind: 'sealed' | 'live'): readonly FeedItem[] {
  const subscribe = useCallback((notify: () => void) => subscribeThreadFeed(chatId, notify, kind), [chatId, kind]);
  const read = useCallback(() => (kind === 'sealed' ? sealedThreadFeedItems(chatId) : liveThreadFeedItems(chatId)), [chatId, kind]);
  return useSyncExternalStore(subscribe, read, read);
}

function useActiveRun(chatId: string): { turnId: string; model: string } {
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
function useBlocks(items: readonly FeedItem[], chatId: string): readonly Block[] {
  const previous = useRef<{ chatId: string; grouping: Grouping } | null>(null);
  return useMemo(() => {
    const prior = previous.current && previous.current.chatId === chatId ? previous.current.grouping : null;
    const grouping = groupBlocks(items, prior);
    previous.current = { chatId, grouping };
    return grouping.blocks;
  }, [items, chatId]);
}

interface BlockViewProps {
  block: Block;
  /** The newest block of the running turn's tail. */
  active: boolean;
  /** A block of the running turn's tail. */
  live: boolean;
  /** The run's model (the active block only). */
  runModel: string;
  register(id: string, element: HTMLElement | null): void;
}

/** One block; drawn again only when its own props change, so the history stays as it is while a reply streams. */
const BlockView = memo(
  function BlockView({ block, active, live, runModel, register }: BlockViewProps) {
    const ref = useCallback((element: HTMLDivElement | null) => register(block.id, element), [block.id, register]);
    let body: ReactNode;
    if (block.role === 'user') body = <UserMessage block={block} />;
    else if (block.role === 'system') body = <SystemMessage block={block} />;
    else if (block.role === 'roduzazed_prep') body = <PrepPills block={block} />;
    else body = <AssistantBlock block={block} active={active} live={live} runModel={runModel} adornment={block.liveAdornment?.item ?? null} />;
    if (!body) return null;
    return (
      <div ref={ref} className="feed-block" data-block-id={block.id} data-role={block.role}>
        {body}
      </div>
    );
  },
  (a, b) => a.active === b.active && a.live === b.live && a.runModel === b.runModel && a.register === b.register && sameBlock(a.block, b.block),
);

/** The newest user or Roduzazed block of the tail, else of the sealed blocks. */
function newestAnchor(blocks: readonly Block[], liveBlocks: readonly Block[]): Block | undefined {
  const isAnchor = (block: Block) => block.role === 'user' || block.role === 'roduzazed';
  for (let i = liveBlocks.length - 1; i >= 0; i -= 1) if (isAnchor(liveBlocks[i])) return liveBlocks[i];
  for (let i = blocks.length - 1; i >= 0; i -= 1) if (isAnchor(blocks[i])) return blocks[i];
  return undefined;
}

export interface ThreadFeedViewProps {
  chatId: string;
  laneForm?: boolean;
  root?: string;
  workspaceName?: string;
  emptyAction?: ReactNode;
  rail?: boolean;
  /** Only the Roduzazed run's last settled session card and what follows it (a settled run's room). */
  collapseRoduzazed?: boolean;
}

export function ThreadFeedView({ chatId, laneForm = false, root = '', workspaceName = '', emptyAction, rail = true, collapseRoduzazed = false }: ThreadFeedViewProps) {
  const sealed = useFeedPart(chatId, 'sealed');
  const live = useFeedPart(chatId, 'live');
  const run = useActiveRun(chatId);
  const generating = useGeneratingChats();
  const running = generating.has(chatId) || Boolean(run.turnId);
  const grouped = useBlocks(useMemo(() => sealedForBlocks(sealed, run.turnId), [sealed, run.turnId]), chatId);
  const blocks = useMemo(() => (collapseRoduzazed ? collapseRoduzazedRun(grouped) : grouped), [grouped, collapseRoduzazed]);
  const liveBlocks = useBlocks(live, `${chatId}:live`);
  const [shown, setShown] = useState(PAGE_SIZE);
  const [loadingEarlier, setLoadingEarlier] = useState(false);
  const container = useRef<HTMLDivElement | null>(null);
  const pad = useRef<HTMLDivElement | null>(null);
  const elements = useRef(new Map<string, HTMLElement>());
  const keepAt = useRef<{ height: number; top: number } | null>(null);
  const brain = useOptionalWorkspaceBrainActions();
  useTurnSettingsRevision();
  const speech = speechSettings();
  const reader = useReadAloud({ enabled: speech.enabled, model: speech.model, voice: speech.voice, openRouterKey: speech.openRouterKey });

  useEffect(() => {
    setShown(PAGE_SIZE);
    setLoadingEarlier(false);
  }, [chatId]);

  const watchBlock = useRef<(element: HTMLElement, on: boolean) => void>(() => {});
  const register = useCallback((id: string, element: HTMLElement | null) => {
    const previous = elements.current.get(id);
    if (previous && previous !== element) watchBlock.current(previous, false);
    if (element) {
      elements.current.set(id, element);
      watchBlock.current(element, true);
    } else elements.current.delete(id);
  }, []);

  const hidden = Math.max(0, blocks.length - shown);
  const visible = hidden > 0 ? blocks.slice(hidden) : blocks;
  const anyContent = blocks.some(hasVisibleContent) || (running && liveBlocks.length > 0);
  // A Roduzazed start card stands in for content: no empty state beside it, and the runway below it.
  const startCard = blocks.some(isStartedSessionBlock);

  const anchorBlock = running ? newestAnchor(blocks, liveBlocks) : undefined;
  const follower = useScrollFollow({ container, pad, blockElements: elements, chatId, anchorId: anchorBlock?.id ?? '', laneForm, hasContent: anyContent });
  watchBlock.current = follower.watchBlock;
  useSessionCardScroll(elements, follower.stopFollowing);

  const loadEarlier = () => {
    follower.stopFollowing();
    const box = container.current;
    if (box) keepAt.current = { height: box.scrollHeight, top: box.scrollTop };
    setLoadingEarlier(true);
    setTimeout(() => {
      // The earlier page is drawn as a transition: its markdown is worked out between frames, not in one long task.
      startTransition(() => {
        setShown((count) => Math.min(blocks.length, count + PAGE_SIZE));
        setLoadingEarlier(false);
      });
    }, 140);
  };

  useLayoutEffect(() => {
    const box = container.current;
    const kept = keepAt.current;
    if (!box || !kept || loadingEarlier) return;
    keepAt.current = null;
    follower.markProgrammatic();
    box.scrollTop = kept.top + (box.scrollHeight - kept.height);
  }, [shown, loadingEarlier, follower]);

  // Reading the newest reply aloud on its own, once, when the settings ask for it.
  const autoRead = useRef(new Set<string>());
  useEffect(() => {
    if (!speech.enabled || !speech.autoPlay || !speech.openRouterKey || running) return;
    const newest = [...blocks].reverse().find((block) => block.role === 'assistant');
    if (!newest) return;
    const textOf = newest.items.filter((item) => item.type === 'text' && typeof item.content === 'string').map((item) => item.content).join('\n\n');
    const key = `${newest.id}\u0000${textOf}`;
    if (!textOf.trim() || autoRead.current.has(key)) return;
    autoRead.current.add(key);
    void reader.speak(newest.id, textOf, true);
  }, [blocks, running, speech.enabled, speech.autoPlay, speech.openRouterKey, reader]);

  // Deleting and rewinding a message truncate the thread in the core's store;
  // the browser edition's history has no such operation, so it offers neither.
  const truncates = brain && isDesktopShell() ? brain : null;
  const context: FeedViewContextValue = useMemo(
    () => ({
      chatId,
      laneForm,
      root,
      roduzazedLocked: false,
      speech: { enabled: speech.enabled && Boolean(speech.openRouterKey), state: reader.state, toggle: reader.toggle },
      deleteMessage: truncates ? (id) => void truncates.deleteMessage(id, chatId).catch((error) => console.warn('[desktop-brain-projection] delete intent failed:', error)) : undefined,
      rewindToMessage: truncates ? (id) => void truncates.rewindToMessage(id, chatId).catch((error) => console.warn('[desktop-brain-projection] rewind intent failed:', error)) : undefined,
    }),
    [chatId, laneForm, root, speech.enabled, speech.openRouterKey, reader.state, reader.toggle, truncates],
  );

  const lastLive = liveBlocks[liveBlocks.length - 1];

  return (
    <FeedViewContext.Provider value={context}>
      <div className={`thread-feed${laneForm ? ' thread-feed-lane' : ''}`} data-testid="thread-feed" data-chat-id={chatId}>
        <div ref={container} className="thread-feed-scroll" data-testid="thread-feed-scroll" tabIndex={-1}>
          <div className="thread-feed-content">
            {hidden > 0 && (
              <div className="feed-load-earlier">
                {loadingEarlier ? (
                  <span className="feed-loading" role="status">
                    <span className="tool-pulse" /> Loading earlier messages…
                  </span>
                ) : (
                  <button type="button" onClick={loadEarlier}>
                    {loadEarlierLabel(hidden)}
                  </button>
                )}
              </div>
            )}
            {visible.map((block) => (
              <BlockView key={block.id} block={block} active={false} live={false} runModel="" register={register} />
            ))}
            {running &&
              liveBlocks.map((block) => (
                <BlockView key={`live:${block.id}`} block={block} active={block === lastLive} live runModel={block === lastLive ? run.model : ''} register={register} />
              ))}
            {!anyContent && !startCard && (
              <div className="feed-empty" data-testid="feed-empty">
                {(root || workspaceName) && (
                  <div className="feed-folder-chip">
                    <span className="feed-folder-label">Folder</span>
                    <span className="feed-folder-name">{workspaceName}</span>
                  </div>
                )}
                {!laneForm && <p className="feed-empty-title">This is the start of a great coding session</p>}
                {!root && (
                  <p className="feed-empty-hint">
                    Open a folder/project on your machine and send
                    <br />
                    your first instruction when you are ready...
                  </p>
                )}
                {emptyAction}
              </div>
            )}
            {(anyContent || startCard) && <div ref={pad} className="feed-runway" style={{ height: 'var(--vantor-feed-runway, 200px)' }} aria-hidden="true" />}
          </div>
        </div>
        {rail && (!laneForm) && <ConversationRail blocks={blocks} container={container} elements={elements} />}
        <FeedSelectionMenu container={container} canRead={speech.enabled && Boolean(speech.openRouterKey)} onRead={(text) => reader.toggle('selection', text)} />
      </div>
    </FeedViewContext.Provider>
  );
}
