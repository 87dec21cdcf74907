// @vitest-environment node
import { beforeEach, describe, expect, it } from 'vitest';

import { hydrateThreadFeed, resetThreadFeedsForTests, threadFeedItems, upsertThreadFeedItem } from '../../../src/feed/feedStore';
import { appendPrepStep } from '../../../src/roduzazed/coding/prepSteps';
import { writeSessionCard } from '../../../src/roduzazed/coding/sessionCards';
import { applyRoduzazedFeedItem, resetWakeFeedForTests } from '../../../src/roduzazed/coding/wakeFeed';
import { toolResultItem, wakeSealItem } from '../../support/roduzazedFeed';

beforeEach(() => {
  resetThreadFeedsForTests();
  resetWakeFeedForTests();
});

const ago = (minutes: number) => new Date(Date.now() - minutes * 60_000).toISOString();
const later = new Date(Date.now() + 3_600_000).toISOString();
const ids = () => threadFeedItems('th').map((item) => item.id);

describe('a reload of a coding thread', () => {
  it('keeps the window\u2019s Roduzazed rows, each before the first stored item created after it', () => {
    const stored = [{ id: 't0:user', type: 'user', role: 'user', content: 'Hi', createdAt: ago(10) }];
    hydrateThreadFeed('th', stored);
    writeSessionCard({ threadId: 'th', jobId: 'j1', status: 'started', outcomeIntent: 'Ship' });
    appendPrepStep('th', { kind: 'build_check', phase: 'done' });
    applyRoduzazedFeedItem(wakeSealItem({ content: 'Go.' }), 'th');
    applyRoduzazedFeedItem(toolResultItem({ toolCallId: 'call_1', toolName: 'search_repo' }), 'th');
    upsertThreadFeedItem('th', { id: 'li:user', type: 'user', role: 'user', content: 'Red', metadata: { liteInterject: true } });
    hydrateThreadFeed('th', [...stored, { id: 'assistant_t1', type: 'text', role: 'assistant', content: 'Done', createdAt: later }]);
    expect(ids()).toEqual(['t0:user', 'th:roduzazed-session:j1:start', 'th:roduzazed-prep:build_check', 'w1', 'call_1', 'assistant_t1']);
    expect(threadFeedItems('th')[1].payload).toMatchObject({ status: 'started', outcomeIntent: 'Ship' });
  });

  it('keeps a wake sealed before the run ended above the end card, whatever times the two clocks gave them', () => {
    const stored = [{ id: 't0:user', type: 'user', role: 'user', content: 'Hi', createdAt: ago(10) }];
    hydrateThreadFeed('th', stored);
    applyRoduzazedFeedItem(wakeSealItem({ content: 'The total is two.' }), 'th');
    writeSessionCard({ threadId: 'th', jobId: 'j1', status: 'done', summary: 'The total is two.' });
    // The core stamped its copy of the end card a moment before the window first saw the wake.
    const card = { ...threadFeedItems('th').find((item) => item.id === 'th:roduzazed-session:j1:bookend')!, createdAt: ago(1) };
    hydrateThreadFeed('th', [...stored, card]);
    expect(ids()).toEqual(['t0:user', 'w1', 'th:roduzazed-session:j1:bookend']);
  });

  it('a stored item with the id of a window row stands in its place, once', () => {
    applyRoduzazedFeedItem(wakeSealItem({ content: 'window text' }), 'th');
    hydrateThreadFeed('th', [{ id: 'w1', type: 'text', role: 'assistant', content: 'stored text', createdAt: ago(1) }]);
    expect(threadFeedItems('th').map((item) => [item.id, item.content])).toEqual([['w1', 'stored text']]);
  });
});
