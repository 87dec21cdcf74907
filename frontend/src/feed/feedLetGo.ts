// Letting go of a feed's earlier turns: the transcript of a long chat whose reader stays at its end
// asks the store to forget the turns it does not draw (the core's store keeps them, and a load of the
// thread brings them back). Only whole settled turns go, never from a feed with a running turn, nor
// items only this window has or that a Roduzazed run's views read from the feed.
import { isRoduzazedSessionCard, isToolItem, isWindowOnlyItem, metaOf, text, type FeedItem } from './feedItem';
import { positionOf, rebuild, schedule } from './feedLists';
import { deleteItem } from './feedRows';
import type { Earlier, Feed } from './feedState';

/** A settled item: neither pending nor streaming, and not a running tool. */
function settled(item: FeedItem): boolean {
  if (isToolItem(item)) return item.status !== 'running';
  const meta = metaOf(item);
  return meta.pending !== true && meta.streaming !== true;
}

/** A Roduzazed run's item: its views read the run's items from the feed, so a chat with them keeps every turn. */
function isRoduzazedItem(item: FeedItem): boolean {
  const meta = metaOf(item);
  const kind = meta.specialtyKind;
  return isRoduzazedSessionCard(item) || meta.roduzazed === true || meta.actor === 'roduzazed' || meta.humanProxy === true || kind === 'prep_notice' || kind === 'prep_failure';
}

/**
 * Lets go of the feed's items before `firstKeptId`, which drew `blocks` blocks; whether it did (nothing
 * goes when one of them may not, or a turn would be cut in two).
 */
export function letGoOfEarlier(feed: Feed, firstKeptId: string, blocks: number): boolean {
  if (feed.runTurnId || blocks <= 0) return false;
  const cut = positionOf(feed, firstKeptId);
  if (cut <= 0) return false;
  const dropped: FeedItem[] = [];
  for (const id of feed.order.slice(0, cut)) {
    const item = feed.byId.get(id);
    if (!item || !settled(item) || isWindowOnlyItem(item) || isRoduzazedItem(item)) return false;
    dropped.push(item);
  }
  const keptTurns = new Set(feed.order.slice(cut).map((id) => text(feed.byId.get(id)?.turnId)));
  if (dropped.some((item) => text(item.turnId) && keptTurns.has(text(item.turnId)))) return false;
  const earlier: Earlier = feed.earlier ?? { turns: new Set(), ids: new Set(), blocks: 0 };
  for (const item of dropped) {
    const turn = text(item.turnId);
    if (turn) earlier.turns.add(turn);
    else earlier.ids.add(item.id);
    deleteItem(feed, item.id);
    feed.signatures.delete(item.id);
    feed.seq.delete(item.id);
    feed.changed.delete(item.id);
  }
  earlier.blocks += blocks;
  feed.order = feed.order.slice(cut);
  feed.places.clear();
  feed.redoFrom = 0;
  feed.earlier = earlier;
  rebuild(feed);
  schedule(feed, ['sealed']);
  return true;
}
