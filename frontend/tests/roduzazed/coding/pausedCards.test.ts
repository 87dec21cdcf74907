// @vitest-environment node
import { beforeEach, describe, expect, it } from 'vitest';

import { resetThreadFeedsForTests, threadFeedItems } from '../../../src/feed/feedStore';
import { ensurePausedCards, resetPausedCardsForTests } from '../../../src/roduzazed/coding/pausedCards';
import { writeSessionCard } from '../../../src/roduzazed/coding/sessionCards';
import { normaliseRoduzazedJob, type RoduzazedJob } from '../../../src/roduzazed/jobRecord';
import { coreJob, type JobEntryFields } from '../../support/roduzazedTable';

beforeEach(() => {
  resetThreadFeedsForTests();
  resetPausedCardsForTests();
});

const job = (fields: JobEntryFields): RoduzazedJob =>
  normaliseRoduzazedJob(coreJob({ id: 'j1', threadId: 'th', status: 'paused', outcomeIntent: 'Rename the shop', projectFolder: '/p', hasSeal: true, ...fields }))!;
const cards = (threadId = 'th') => threadFeedItems(threadId).map((item) => [item.id, item.payload]);

describe('paused cards of held jobs', () => {
  it('a held job whose chat has no end card gets its paused card, once', () => {
    const held = job({ summary: 'Paused — Vantor disconnected.', pauseReason: 'disconnect', usage: { promptTokens: 2, completionTokens: 1, wakeCount: 1 } });
    ensurePausedCards([held]);
    ensurePausedCards([held]);
    expect(cards()).toEqual([
      [
        'th:roduzazed-session:j1:bookend',
        expect.objectContaining({ status: 'paused', summary: 'Paused. Quorvex disconnected.', pauseReason: 'disconnect', hasSeal: true, outcomeIntent: 'Rename the shop', usage: expect.objectContaining({ total_tokens: 3, wake_count: 1 }) }),
      ],
    ]);
  });

  it.each<[string, Record<string, unknown>]>([
    ['a Lite job', { kind: 'lite' }],
    ['a running job', { status: 'running' }],
    ['a settled job', { status: 'done' }],
    ['a job without a chat', { threadId: '' }],
  ])('%s gets none', (_name, fields) => {
    ensurePausedCards([job(fields)]);
    expect(threadFeedItems('th')).toEqual([]);
  });

  it('a chat that already holds the job\u2019s end card keeps it', () => {
    writeSessionCard({ threadId: 'th', jobId: 'j1', status: 'paused', summary: 'Paused by you.' });
    ensurePausedCards([job({ summary: 'other' })]);
    expect(threadFeedItems('th').map((item) => item.content)).toEqual(['Paused by you.']);
  });

  it('a failed job that lost its window is held as paused and gets its card', () => {
    ensurePausedCards([job({ status: 'failed', pauseReason: 'disconnect', summary: 'Interrupted when Vantor quit.' })]);
    expect(threadFeedItems('th')[0].payload).toMatchObject({ status: 'paused', summary: 'Paused. Quorvex disconnected.' });
  });
});
