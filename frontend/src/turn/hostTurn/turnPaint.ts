// What a turn paints into its chat's feed: the user's message and the empty
// pending reply when it opens, and the reply text when it is committed.
import { findFeedItem, threadFeedItem, upsertThreadFeedItem, upsertThreadFeedItems } from '../../feed/feedStore';
import type { FeedItem } from '../../feed/feedItem';
import { clearLiveSlots } from '../liveSlots';
import { paintedOpenTurns } from './hostTurnRuns';
import type { HostTurnContext } from './hostTurnContext';

const nowText = () => new Date().toISOString();

function pendingReply(context: HostTurnContext, model: string): FeedItem {
  return {
    id: context.assistantLiveId,
    type: 'text',
    role: 'assistant',
    content: '',
    createdAt: nowText(),
    metadata: { feedLane: 'durable', streaming: true, pending: true, model },
  };
}

/** The empty pending reply, unless an item with the reply id exists. */
export function ensurePendingReply(context: HostTurnContext, model: string): void {
  if (!context.assistantLiveId) return;
  if (threadFeedItem(context.threadId, context.assistantLiveId)) return;
  upsertThreadFeedItem(context.threadId, pendingReply(context, model), { turnId: context.turnId });
}

/** The turn's opening, once per turn id: the user's message (not for Roduzazed-driven turns) and the pending reply. */
export function paintOpening(context: HostTurnContext, body: { text: string; images: unknown[] | null; viaRoduzazed: boolean }, model: string): void {
  if (paintedOpenTurns.has(context.turnId)) return;
  paintedOpenTurns.add(context.turnId);
  const items: FeedItem[] = [];
  if (!context.roduzazedDriven && (body.text || (body.images && body.images.length > 0))) {
    const user: FeedItem = {
      id: `${context.turnId}:user`,
      type: 'user',
      role: 'user',
      content: body.text,
      createdAt: nowText(),
    };
    if (body.images && body.images.length > 0) user.images = body.images;
    if (body.viaRoduzazed) user.metadata = { viaRoduzazed: true, humanProxy: true, actor: 'roduzazed' };
    items.push(user);
  }
  const exists = Boolean(findFeedItem(context.assistantLiveId)) || Boolean(threadFeedItem(context.threadId, context.assistantLiveId));
  if (context.assistantLiveId && !exists) items.push(pendingReply(context, model));
  upsertThreadFeedItems(context.threadId, items, { turnId: context.turnId });
}

/** Commits the reply text: the item sealed with its text, the chat's reply slot of the turn cleared. Nothing for a blank text. */
export function commitReplyText(context: HostTurnContext, content: string, model: string): void {
  if (!content.trim() || !context.assistantLiveId) return;
  upsertThreadFeedItem(
    context.threadId,
    {
      id: context.assistantLiveId,
      type: 'text',
      role: 'assistant',
      content,
      metadata: { feedLane: 'durable', streaming: false, pending: false, model },
    },
    { turnId: context.turnId },
  );
  clearLiveSlots(context.threadId, 'assistant', context.turnId);
}
