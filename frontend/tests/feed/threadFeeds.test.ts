// @vitest-environment node
import { beforeEach, describe, expect, it } from 'vitest';

import { dropThreadFeed, hasSealedItems, hasThreadFeed, hydrateThreadFeed, normalizeFeedItems, resetThreadFeedsForTests, subscribeThreadFeed, threadFeedItems } from '../../src/feed/threadFeeds';

beforeEach(() => resetThreadFeedsForTests());

describe('thread feeds', () => {
  it('keep items with an id, the first of each', () => {
    expect(normalizeFeedItems([{ id: 'a' }, { id: 'a', v: 2 }, { v: 3 }, null, { id: 'b' }])).toEqual([{ id: 'a' }, { id: 'b' }]);
  });

  it('notify once per task and forget a dropped feed', async () => {
    let calls = 0;
    subscribeThreadFeed('t', () => (calls += 1));
    hydrateThreadFeed('t', [{ id: 'a' }]);
    hydrateThreadFeed('t', [{ id: 'a' }, { id: 'b' }]);
    await Promise.resolve();
    expect(calls).toBe(1);
    expect(threadFeedItems('t').map((i) => i.id)).toEqual(['a', 'b']);
    dropThreadFeed('t');
    expect(hasThreadFeed('t')).toBe(false);
  });

  it('tell sealed items from running ones', () => {
    hydrateThreadFeed('r', [{ id: 'a', type: 'tool', status: 'running' }, { id: 'b', metadata: { streaming: true } }]);
    expect(hasSealedItems('r')).toBe(false);
    hydrateThreadFeed('s', [{ id: 'a', type: 'text' }]);
    expect(hasSealedItems('s')).toBe(true);
  });
});
