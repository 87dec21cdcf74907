// @vitest-environment node
import { describe, expect, it } from 'vitest';

import {
  EMPTY_DISK_PULSE,
  isActiveJob,
  isContinuableJob,
  isResumableJob,
  normaliseDiskPulse,
  normaliseRoduzazedJob,
  normaliseUsage,
  statusClass,
  statusLabel,
  statusShortLabel,
  type RoduzazedJob,
} from '../../src/roduzazed/jobRecord';
import { coreJob, diskPulseEntry, type JobEntryFields } from '../support/roduzazedTable';

const job = (fields: JobEntryFields) => normaliseRoduzazedJob(coreJob({ id: 'j1', ...fields })) as RoduzazedJob;

describe('a job record read from the core', () => {
  it('reads the entry the core lists: texts trimmed, the status in lower case, counts whole', () => {
    const read = normaliseRoduzazedJob(
      coreJob({
        id: ' j9 ',
        status: ' RUNNING ',
        outcomeIntent: ' ship it ',
        projectFolder: '/w/app ',
        runOwner: 'vantor_host',
        kind: 'Lite',
        briefing: ' brief ',
        liveActor: 'lite_proxy',
        threadId: 't-a',
        threadIdB: 't-b',
        rounds: 3.7,
        startedAtMs: 1000,
        finishedAtMs: 2000,
        pauseReason: 'user',
        hasSeal: true,
        diskPulse: { created: 1, addedLines: 4 },
        usage: { promptTokens: 10, completionTokens: 5 },
      }),
    );
    expect(read).toEqual({
      id: 'j9',
      status: 'running',
      outcomeIntent: 'ship it',
      summary: '',
      projectFolder: '/w/app',
      runOwner: 'vantor_host',
      kind: 'lite',
      briefing: 'brief',
      liveActor: 'lite_proxy',
      threadId: 't-a',
      threadIdB: 't-b',
      rounds: 3,
      blocker: null,
      startedAtMs: 1000,
      finishedAtMs: 2000,
      pauseReason: 'user',
      hasSeal: true,
      diskPulse: { created: 1, edited: 0, deleted: 0, files: 1, addedLines: 4, removedLines: 0, hasActivity: true },
      usage: { promptTokens: 10, completionTokens: 5, cachedTokens: 0, totalTokens: 15, freshPromptTokens: 10, wakeCount: 0, cost: 0 },
    });
  });

  it.each([
    ['an empty id', ''],
    ['a blank id', '   '],
  ])('is dropped with %s', (_name, id) => {
    expect(normaliseRoduzazedJob(coreJob({ id, status: 'running' }))).toBeNull();
  });

  it.each([
    [{}, 0, null, 0],
    [{ startedAtMs: -5, rounds: -2, finishedAtMs: -1 }, 0, null, 0],
    [{ startedAtMs: 1500.6, rounds: 2, finishedAtMs: null }, 1500, null, 2],
  ])('reads the times and rounds of %j', (fields, started, finished, rounds) => {
    const record = job(fields);
    expect([record.startedAtMs, record.finishedAtMs, record.rounds]).toEqual([started, finished, rounds]);
    expect(record.diskPulse).toBe(EMPTY_DISK_PULSE);
    expect(record.usage).toBeNull();
  });

  it.each([
    ['lite', 'lite'],
    ['LITE', 'lite'],
    ['design', 'design'],
    ['full', 'full'],
    ['', 'full'],
    ['something else', 'full'],
  ])('takes the kind "%s" as %s', (kind, want) => {
    expect(job({ kind }).kind).toBe(want);
  });
});

describe('status normalisation', () => {
  it.each([
    // [status, summary, blocker, pauseReason, hasSeal] → [status, summary, pauseReason, hasSeal]
    ['paused', 'Paused — Vantor disconnected.', null, null, true, 'paused', 'Paused. Quorvex disconnected.', null, true],
    ['paused', 'Paused — Quorvex disconnected.', null, null, true, 'paused', 'Paused. Quorvex disconnected.', null, true],
    ['paused', 'Paused. Vantor disconnected.', null, null, true, 'paused', 'Paused. Quorvex disconnected.', null, true],
    ['paused', 'Paused — by you at round 3', null, 'user', true, 'paused', 'Paused. by you at round 3', 'user', true],
    ['paused', 'Paused. No sealed world to resume.', null, null, true, 'paused', 'Paused. Quorvex disconnected.', null, true],
    ['paused', 'Paused. No sealed world to resume.', null, null, false, 'paused', '', null, false],
    ['paused', 'Paused. This run can’t be resumed — use Continue to start again.', null, null, true, 'paused', 'Paused. Quorvex disconnected.', null, true],
    ['paused', 'Paused. This run can’t be resumed — use Continue to start again.', null, null, false, 'paused', '', null, false],
    ['paused', 'Task Ready to Begin', null, null, false, 'paused', '', null, false],
    ['paused', 'Task Ready to Begin', null, null, true, 'paused', 'Paused. Quorvex disconnected.', null, true],
    // A run cut off by a quit reads as paused.
    ['failed', '', null, 'disconnect', false, 'paused', 'Paused. Quorvex disconnected.', 'disconnect', false],
    ['failed', 'Interrupted when Vantor quit.', null, null, true, 'paused', 'Paused. Quorvex disconnected.', 'disconnect', true],
    ['failed', 'Interrupted when Quorvex quit.', null, null, false, 'paused', 'Paused. Quorvex disconnected.', 'disconnect', false],
    ['failed', 'Lost the link mid-wake.', null, 'disconnect', true, 'paused', 'Lost the link mid-wake.', 'disconnect', true],
    // With a blocker, or another reason, a failure stays a failure.
    ['failed', 'Interrupted when Vantor quit.', 'needs a key', 'disconnect', false, 'failed', 'Interrupted when Vantor quit.', 'disconnect', false],
    ['failed', 'Build broke.', null, 'error', false, 'failed', 'Build broke.', 'error', false],
    // Cancelled stays cancelled (never "done"); the seal and pause reason go, the summary stays.
    ['cancelled', 'Stopped by you.', null, 'user', true, 'cancelled', 'Stopped by you.', null, false],
    ['CANCELLED', '', null, null, false, 'cancelled', '', null, false],
    ['Done', 'All green.', null, null, false, 'done', 'All green.', null, false],
  ])('%s "%s" (blocker %s, reason %s, seal %s) → %s "%s" %s %s', (status, summary, blocker, pauseReason, hasSeal, wantStatus, wantSummary, wantReason, wantSeal) => {
    const record = job({ status, summary, blocker, pauseReason, hasSeal: hasSeal === true });
    expect([record.status, record.summary, record.pauseReason, record.hasSeal]).toEqual([wantStatus, wantSummary, wantReason, wantSeal]);
  });

  it('keeps the blocker of a cancelled job and rewrites a paused blocker text', () => {
    expect(job({ status: 'cancelled', blocker: 'needs a key' }).blocker).toBe('needs a key');
    expect(job({ status: 'blocked', blocker: 'Paused — waiting' }).blocker).toBe('Paused. waiting');
    expect(job({ status: 'blocked', blocker: '  ' }).blocker).toBeNull();
  });
});

describe('status classes and words', () => {
  it.each([
    ['running', 'live', 'Running', 'Live', true],
    ['cancelling', 'live', 'Running', 'Live', true],
    ['paused', 'paused', 'Paused', 'Paused', true],
    ['done', 'settled', 'Completed', 'Done', false],
    ['completed', 'settled', 'Completed', 'Done', false],
    ['settled', 'settled', 'Completed', 'Done', false],
    ['blocked', 'settled', 'Blocked', 'Blocked', false],
    ['failed', 'settled', 'Failed', 'Didn’t finish', false],
    ['cancelled', 'settled', 'Cancelled', 'Cancelled', false],
  ])('%s is %s, "%s" in lists, "%s" on desk cards', (status, kind, label, short, active) => {
    const record = { status };
    expect(statusClass(record)).toBe(kind);
    expect(statusLabel(record)).toBe(label);
    expect(statusShortLabel(record)).toBe(short);
    expect(isActiveJob(record)).toBe(active);
  });

  it.each([
    // [status, threadId, outcome] → [resumable, continuable]
    ['paused', 't-a', 'goal', true, false],
    ['paused', null, 'goal', false, false],
    ['running', 't-a', 'goal', false, false],
    ['cancelling', 't-a', 'goal', false, false],
    ['done', 't-a', 'goal', false, true],
    ['failed', null, 'goal', false, true],
    ['blocked', 't-a', 'goal', false, true],
    ['done', 't-a', '', false, false],
  ])('%s with thread %s and goal "%s": resumable %s, continuable %s', (status, threadId, outcomeIntent, resumable, continuable) => {
    const record = job({ status, threadId, outcomeIntent });
    expect(isResumableJob(record)).toBe(resumable);
    expect(isContinuableJob(record)).toBe(continuable);
  });

  it('a failed run of a disconnect is resumable once it has a thread', () => {
    expect(isResumableJob(job({ status: 'failed', pauseReason: 'disconnect', threadId: 't-a' }))).toBe(true);
  });
});

describe('disk pulse', () => {
  it.each([
    [undefined, EMPTY_DISK_PULSE],
    [{}, EMPTY_DISK_PULSE],
    [{ created: 0, edited: 0 }, EMPTY_DISK_PULSE],
    [{ created: 2, edited: 3, deleted: 1 }, { created: 2, edited: 3, deleted: 1, files: 6, addedLines: 0, removedLines: 0, hasActivity: true }],
    [{ created: 2, files: 9 }, { created: 2, edited: 0, deleted: 0, files: 9, addedLines: 0, removedLines: 0, hasActivity: true }],
    [{ removedLines: 7 }, { created: 0, edited: 0, deleted: 0, files: 0, addedLines: 0, removedLines: 7, hasActivity: true }],
    [{ addedLines: 2.9, removedLines: -3 }, { created: 0, edited: 0, deleted: 0, files: 0, addedLines: 2, removedLines: 0, hasActivity: true }],
    [{ hasActivity: true }, { created: 0, edited: 0, deleted: 0, files: 0, addedLines: 0, removedLines: 0, hasActivity: true }],
  ])('%j reads as %j', (fields, want) => {
    const pulse = normaliseDiskPulse(fields && diskPulseEntry(fields));
    expect(pulse).toEqual(want);
    if (want === EMPTY_DISK_PULSE) expect(pulse).toBe(EMPTY_DISK_PULSE);
  });
});

describe('usage', () => {
  it.each([
    [{}, null],
    [{ wakeCount: 4, cost: 0.5 }, null],
    [
      { promptTokens: 1200, completionTokens: 300, cachedTokens: 400, wakeCount: 3, cost: 0.04 },
      { promptTokens: 1200, completionTokens: 300, cachedTokens: 400, totalTokens: 1500, freshPromptTokens: 800, wakeCount: 3, cost: 0.04 },
    ],
    [
      { promptTokens: 10, completionTokens: 2, cachedTokens: 50, totalTokens: 99, wakeCount: 1, cost: Number.NaN },
      { promptTokens: 10, completionTokens: 2, cachedTokens: 50, totalTokens: 99, freshPromptTokens: 0, wakeCount: 1, cost: null },
    ],
    [
      { promptTokens: 1, cost: Infinity },
      { promptTokens: 1, completionTokens: 0, cachedTokens: 0, totalTokens: 1, freshPromptTokens: 1, wakeCount: 0, cost: null },
    ],
  ])('%j reads as %j', (fields, want) => {
    expect(normaliseUsage(coreJob({ usage: fields }).usage)).toEqual(want);
  });

  it('no usage reads as none', () => {
    expect(normaliseUsage(null)).toBeNull();
  });
});
