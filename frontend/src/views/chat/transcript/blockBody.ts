// The body of an assistant or Roduzazed block: its text rows and its tool
// batches in order. Consecutive tools form one batch (cut where the wake
// changes between tools that both carry one); a text without visible text
// ends a batch; reasoning and pending items are not drawn; inside a batch,
// edits become mutation rows and the rest an activity strip.
import { isReasoningItem, metaOf, type FeedItem } from '../../../feed/feedItem';
import { batchRowStatus } from '../../../turn/tools/mutationBatch';
import { buildToolRows, type ToolRow } from '../../../turn/tools/toolEvents';

export type BodySegment =
  | { kind: 'text'; item: FeedItem }
  | { kind: 'mutation'; row: ToolRow & { type: 'mutation-batch' } }
  | { kind: 'strip'; rows: ToolRow[]; key: string };

const visibleText = (item: FeedItem) => typeof item.content === 'string' && item.content.trim() !== '';
const wakeOf = (item: FeedItem) => (typeof metaOf(item).wakeIndex === 'number' ? (metaOf(item).wakeIndex as number) : null);

/** The tool runs and texts of the rows, in order. */
export function bodyParts(rows: readonly FeedItem[], cutAtWake = true): ({ kind: 'text'; item: FeedItem } | { kind: 'tools'; items: FeedItem[] })[] {
  const parts: ({ kind: 'text'; item: FeedItem } | { kind: 'tools'; items: FeedItem[] })[] = [];
  let batch: FeedItem[] | null = null;
  for (const item of rows) {
    if (item.type === 'tool') {
      const previous = batch?.[batch.length - 1];
      const cut = cutAtWake && previous && wakeOf(previous) !== null && wakeOf(item) !== null && wakeOf(previous) !== wakeOf(item);
      if (!batch || cut) {
        batch = [];
        parts.push({ kind: 'tools', items: batch });
      }
      batch.push(item);
      continue;
    }
    if (isReasoningItem(item) || item.type === 'pending') continue;
    batch = null;
    if (item.type === 'text' && !visibleText(item) && !(metaOf(item).pending === true || metaOf(item).streaming === true)) continue;
    parts.push({ kind: 'text', item });
  }
  return parts;
}

/** The segments of a block body; `settled` decides the status of unfinished edits. */
export function bodySegments(rows: readonly FeedItem[], settled: boolean, cutAtWake = true): BodySegment[] {
  const out: BodySegment[] = [];
  for (const part of bodyParts(rows, cutAtWake)) {
    if (part.kind === 'text') {
      out.push(part);
      continue;
    }
    let strip: ToolRow[] | null = null;
    for (const row of buildToolRows(part.items, (batch) => batchRowStatus(batch, settled))) {
      if (row.type === 'mutation-batch') {
        strip = null;
        out.push({ kind: 'mutation', row });
        continue;
      }
      if (!strip) {
        strip = [];
        out.push({ kind: 'strip', rows: strip, key: `strip:${row.id}` });
      }
      strip.push(row);
    }
  }
  return out;
}

/** Whether a body has something to draw: a tool other than the dispatcher, or a text with visible text. */
export function hasBody(rows: readonly FeedItem[]): boolean {
  return rows.some((item) => (item.type === 'tool' && item.name !== 'swissarmyknife') || (item.type === 'text' && !isReasoningItem(item) && visibleText(item)));
}
