// The message text of the history's chats, for its search: each chat's feed is read once
// (again when the chat changed) while the search is open, and only its messages count, not tool
// records or reasoning.
import { useEffect, useRef, useState } from 'react';

import { isReasoningItem, isToolItem, text, type FeedItem } from '../../../feed/feedItem';
import { loadBrainFeed } from '../../../threads/brainCommands';
import type { HistoryRow } from './historyRows';

/** The lower-cased message texts of a feed, one line each. */
export function messageTextOf(feed: readonly unknown[]): string {
  return feed
    .filter((item): item is FeedItem => item !== null && typeof item === 'object')
    .filter((item) => !isToolItem(item) && !isReasoningItem(item))
    .map((item) => text(item.content))
    .filter(Boolean)
    .join('\n')
    .toLowerCase();
}

/** Whether a row's messages hold the query (trimmed, lower-cased); unknown texts match nothing. */
export function messagesMatch(texts: ReadonlyMap<string, string>, row: HistoryRow, query: string): boolean {
  const needle = query.trim().toLowerCase();
  if (!needle) return false;
  return (texts.get(row.id) ?? '').includes(needle);
}

/** The message texts of the rows by chat id, read while `open`; a chat whose feed cannot be read has none. */
export function useMessageTexts(rows: readonly HistoryRow[], open: boolean): ReadonlyMap<string, string> {
  const read = useRef(new Map<string, { updatedAt: string | null; text: string }>());
  const [texts, setTexts] = useState<ReadonlyMap<string, string>>(() => new Map());
  const wanted = open ? rows.filter((row) => !read.current.has(row.id) || read.current.get(row.id)!.updatedAt !== row.updatedAt) : [];
  const wantedKey = wanted.map((row) => `${row.id}\u0000${row.updatedAt ?? ''}`).join('\u0001');
  useEffect(() => {
    if (!open || wanted.length === 0) return undefined;
    let live = true;
    void Promise.all(
      wanted.map((row) =>
        loadBrainFeed(row.id).then(
          (feed) => ({ row, text: messageTextOf(Array.isArray(feed) ? feed : []) }),
          (reason) => {
            console.warn('[history] could not read the messages of a chat for search:', String(reason));
            return { row, text: '' };
          },
        ),
      ),
    ).then((loaded) => {
      if (!live) return;
      for (const { row, text: found } of loaded) read.current.set(row.id, { updatedAt: row.updatedAt, text: found });
      setTexts(new Map(Array.from(read.current, ([id, entry]) => [id, entry.text])));
    });
    return () => {
      live = false;
    };
    // The wanted rows are named by their key.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open, wantedKey]);
  return texts;
}
