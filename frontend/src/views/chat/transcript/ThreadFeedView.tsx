// The transcript of one chat: its sealed items grouped into blocks (the
// newest 13 drawn until the reader asks for more), the live tail of the
// running turn, the empty state, the bottom runway, the scroll follower, the
// conversation rail and reading aloud.
import { useCallback, useMemo, useRef, type ReactNode } from 'react';

import { isDesktopShell } from '../../../core/bridge';
import { threadTurnItems } from '../../../feed/feedStore';
import { useGeneratingChats } from '../../../lanes/generatingChats';
import { useOptionalWorkspaceBrainActions } from '../../../threads/WorkspaceBrainProvider';
import { speechSettings, useTurnSettingsRevision } from '../../../turn/turnSettings';
import { collapseRoduzazedRun, hasVisibleContent, isStartedSessionBlock, sealedForBlocks } from './blocks';
import { BlockView } from './FeedBlockView';
import { FeedEmptyState } from './FeedEmptyState';
import { newestAnchor, useActiveRun, useBlocks, useFeedPart } from './feedParts';
import { LoadEarlierRow } from './LoadEarlierRow';
import { FeedViewContext, type FeedViewContextValue } from './MessageActions';
import { useSessionCardScroll } from './roduzazed/useSessionCardScroll';
import { ConversationRail } from './navigation/ConversationRail';
import { FeedSelectionMenu } from './navigation/FeedSelectionMenu';
import { useReadAloud } from './navigation/readAloud';
import { useAutoReadAloud } from './navigation/useAutoReadAloud';
import { useScrollFollow } from './navigation/useScrollFollow';
import { useEarlierPages } from './useEarlierPages';

export interface ThreadFeedViewProps {
  chatId: string;
  laneForm?: boolean;
  root?: string;
  workspaceName?: string;
  emptyAction?: ReactNode;
  /** Whether the chat works in a folder (its root, or the open browser folder, which has no path); by default, whether it has a root. */
  folderOpen?: boolean;
  rail?: boolean;
  /** Only the Roduzazed run's last settled session card and what follows it (a settled run's room). */
  collapseRoduzazed?: boolean;
}

export function ThreadFeedView({ chatId, laneForm = false, root = '', workspaceName = '', emptyAction, folderOpen, rail = true, collapseRoduzazed = false }: ThreadFeedViewProps) {
  const sealed = useFeedPart(chatId, 'sealed');
  const live = useFeedPart(chatId, 'live');
  const run = useActiveRun(chatId);
  const generating = useGeneratingChats();
  const running = generating.has(chatId) || Boolean(run.turnId);
  const grouped = useBlocks(
    useMemo(() => sealedForBlocks(sealed, run.turnId, run.turnId ? threadTurnItems(chatId, run.turnId) : undefined), [sealed, run.turnId, chatId]),
    chatId,
  );
  const blocks = useMemo(() => (collapseRoduzazed ? collapseRoduzazedRun(grouped) : grouped), [grouped, collapseRoduzazed]);
  const liveBlocks = useBlocks(live, `${chatId}:live`);
  const container = useRef<HTMLDivElement | null>(null);
  const pad = useRef<HTMLDivElement | null>(null);
  const elements = useRef(new Map<string, HTMLElement>());
  const brain = useOptionalWorkspaceBrainActions();
  useTurnSettingsRevision();
  const speech = speechSettings();
  const reader = useReadAloud({ enabled: speech.enabled, model: speech.model, voice: speech.voice, openRouterKey: speech.openRouterKey });

  const watchBlock = useRef<(element: HTMLElement, on: boolean) => void>(() => {});
  const register = useCallback((id: string, element: HTMLElement | null) => {
    const previous = elements.current.get(id);
    if (previous && previous !== element) watchBlock.current(previous, false);
    if (element) {
      elements.current.set(id, element);
      watchBlock.current(element, true);
    } else elements.current.delete(id);
  }, []);

  const sealedContent = useMemo(() => blocks.some(hasVisibleContent), [blocks]);
  const anyContent = sealedContent || (running && liveBlocks.length > 0);
  // A Roduzazed start card stands in for content: no empty state beside it, and the runway below it.
  const startCard = useMemo(() => blocks.some(isStartedSessionBlock), [blocks]);

  const anchorBlock = running ? newestAnchor(blocks, liveBlocks) : undefined;
  const follower = useScrollFollow({ container, pad, blockElements: elements, chatId, anchorId: anchorBlock?.id ?? '', laneForm, hasContent: anyContent });
  watchBlock.current = follower.watchBlock;
  useSessionCardScroll(elements, follower.stopFollowing);
  const earlier = useEarlierPages({ chatId, blocks, grouped, collapseRoduzazed, running, container, follower });


  useAutoReadAloud(blocks, running, speech, reader);

  // Deleting and rewinding a message truncate the thread in the core's store;
  // the browser edition's history has no such operation, so it offers neither.
  // Nor does a chat whose turn runs: the cut would fall under the turn that is
  // still writing the thread.
  const truncates = brain && isDesktopShell() && !running ? brain : null;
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
            {earlier.hidden > 0 && <LoadEarlierRow hidden={earlier.hidden} loading={earlier.loading} onLoad={earlier.loadEarlier} />}
            {earlier.visible.map((block) => (
              <BlockView key={block.id} block={block} active={false} live={false} runModel="" register={register} />
            ))}
            {running &&
              liveBlocks.map((block) => (
                <BlockView key={`live:${block.id}`} block={block} active={block === lastLive} live runModel={block === lastLive ? run.model : ''} register={register} />
              ))}
            {!anyContent && !startCard && <FeedEmptyState root={root} workspaceName={workspaceName} laneForm={laneForm} emptyAction={emptyAction} folderOpen={folderOpen ?? Boolean(root)} />}
            {(anyContent || startCard) && <div ref={pad} className="feed-runway" style={{ height: 'var(--vantor-feed-runway, 200px)' }} aria-hidden="true" />}
          </div>
        </div>
        {rail && (!laneForm) && <ConversationRail blocks={blocks} container={container} elements={elements} />}
        <FeedSelectionMenu container={container} canRead={speech.enabled && Boolean(speech.openRouterKey)} onRead={(text) => reader.toggle('selection', text)} />
      </div>
    </FeedViewContext.Provider>
  );
}
