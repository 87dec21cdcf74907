// What a run view reads from its coding threads' feeds: the web queries of
// the research preparation rows, and whether the agents have started work.
import { isObject, isReasoningItem, isRoduzazedSessionCard, metaOf, text, type FeedItem } from '../../feed/feedItem';
import { isAgentMessage, isPrepRow, isRoduzazedRow } from './speechBeats';

/** The union of the research rows' web queries, duplicates removed case-insensitively (first spelling kept). */
export function runWebQueries(feeds: readonly (readonly FeedItem[])[]): string[] {
  const seen = new Set<string>();
  const out: string[] = [];
  for (const items of feeds) {
    for (const item of items) {
      if (!isPrepRow(item)) continue;
      const step = metaOf(item).prepStep;
      if (!isObject(step) || step.kind !== 'research' || !Array.isArray(step.webQueries)) continue;
      for (const entry of step.webQueries) {
        const query = text(entry).replace(/\s+/g, ' ');
        const key = query.toLowerCase();
        if (!query || seen.has(key)) continue;
        seen.add(key);
        out.push(query);
      }
    }
  }
  return out;
}

const hasContent = (item: FeedItem) => typeof item.content === 'string' && item.content.trim() !== '';

/** A tool, a tool activity or an agent's reply with content, not counting preparation rows, session cards, Roduzazed rows and reasoning. */
export function isRunOccupied(feeds: readonly (readonly FeedItem[])[]): boolean {
  return feeds.some((items) =>
    items.some((item) => {
      if (isPrepRow(item) || isRoduzazedSessionCard(item) || isRoduzazedRow(item) || isReasoningItem(item)) return false;
      if (item.type === 'tool' || item.entryKind === 'tool_activity' || item.type === 'tool_activity') return true;
      return isAgentMessage(item) && hasContent(item);
    }),
  );
}
