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

const job = (raw: Record<string, unknown>) => normaliseRoduzazedJob({ id: 'j1', ...raw }) as RoduzazedJob;

describe('a job record read from the core', () => {
  it('reads camelCase and snake_case keys alike', () => {
    const snake = normaliseRoduzazedJob({
      job_id: ' j9 ',
      status: ' RUNNING ',
      outcome_intent: ' ship it ',
      project_folder: '/w/app ',
      run_owner: 'vantor_host',
      job_kind: 'Lite',
      briefing: ' brief ',
      live_actor: 'lite_proxy',
      thread_id: 't-a',
      thread_id_b: 't-b',
      rounds: 3.7,
      started_at_ms: 1000,
      finished_at_ms: 2000,
      pause_reason: 'user',
      has_seal: true,
      disk_pulse: { created: 1, added_lines: 4 },
      usage: { prompt_tokens: 10, completion_tokens: 5 },
    });
    expect(snake).toEqual({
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
      usage: { promptTokens: 10, completionTokens: 5, cachedTokens: 0, totalTokens: 15, freshPromptTokens: 10, wakeCount: 0, cost: null },
    });
  });

  it.each([
    ['no id', { status: 'running' }],
    ['a blank id', { id: '   ', status: 'running' }],
    ['not an object', 'j1'],
    ['a list', [{ id: 'j1' }]],
  ])('is dropped with %s', (_name, raw) => {
    expect(normaliseRoduzazedJob(raw)).toBeNull();
  });

  it.each([
    [{}, 0, null, 0, false],
    [{ startedAtMs: -5, rounds: -2, finishedAtMs: 'soon' }, 0, null, 0, false],
    [{ startedAtMs: '1500', rounds: '2' }, 1500, null, 2, false],
    [{ hasSeal: 'true' }, 0, null, 0, false],
    [{ hasSeal: 1 }, 0, null, 0, false],
  ])('fills missing or unreadable fields of %j', (raw, started, finished, rounds, seal) => {
    const record = job(raw);
    expect([record.startedAtMs, record.finishedAtMs, record.rounds, record.hasSeal]).toEqual([started, finished, rounds, seal]);
    expect(record.diskPulse).toBe(EMPTY_DISK_PULSE);
    expect(record.usage).toBeNull();
  });

  it.each([
    [{ jobKind: 'lite' }, 'lite'],
    [{ kind: 'LITE' }, 'lite'],
    [{ kind: 'codingRoduzazedLiteFinished' }, 'lite'],
    [{ kind: 'design' }, 'design'],
    [{ job_kind: 'Design' }, 'design'],
    [{ kind: 'codingDesignerFinished' }, 'design'],
    [{ kind: 'codingRoduzazedFinished' }, 'full'],
    [{ kind: 'codingRoduzazedPaused', jobKind: 'lite' }, 'lite'],
    [{ kind: '' }, 'full'],
    [{}, 'full'],
    [{ kind: 'something else' }, 'full'],
  ])('takes the kind of %j as %s', (raw, kind) => {
    expect(job(raw).kind).toBe(kind);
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
    const record = job({ status, summary, blocker, pauseReason, hasSeal });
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
    [{ hasActivity: false, files: 0 }, EMPTY_DISK_PULSE],
    [{ created: 2, edited: 3, deleted: 1 }, { created: 2, edited: 3, deleted: 1, files: 6, addedLines: 0, removedLines: 0, hasActivity: true }],
    [{ created: 2, files: 9 }, { created: 2, edited: 0, deleted: 0, files: 9, addedLines: 0, removedLines: 0, hasActivity: true }],
    [{ removed_lines: 7 }, { created: 0, edited: 0, deleted: 0, files: 0, addedLines: 0, removedLines: 7, hasActivity: true }],
    [{ addedLines: 2.9, removedLines: -3 }, { created: 0, edited: 0, deleted: 0, files: 0, addedLines: 2, removedLines: 0, hasActivity: true }],
    [{ has_activity: true }, { created: 0, edited: 0, deleted: 0, files: 0, addedLines: 0, removedLines: 0, hasActivity: true }],
    [{ hasActivity: 'yes' }, EMPTY_DISK_PULSE],
  ])('%j reads as %j', (raw, want) => {
    const pulse = normaliseDiskPulse(raw);
    expect(pulse).toEqual(want);
    if (want === EMPTY_DISK_PULSE) expect(pulse).toBe(EMPTY_DISK_PULSE);
  });
});

describe('usage', () => {
  it.each([
    [undefined, null],
    [{}, null],
    [{ prompt_tokens: 0, completion_tokens: 0, wake_count: 4, cost: 0.5 }, null],
    [
      { prompt_tokens: 1200, completion_tokens: 300, cached_tokens: 400, wake_count: 3, cost: 0.04 },
      { promptTokens: 1200, completionTokens: 300, cachedTokens: 400, totalTokens: 1500, freshPromptTokens: 800, wakeCount: 3, cost: 0.04 },
    ],
    [
      { promptTokens: 10, completionTokens: 2, cachedTokens: 50, totalTokens: 99, wakeCount: 1, cost: null },
      { promptTokens: 10, completionTokens: 2, cachedTokens: 50, totalTokens: 99, freshPromptTokens: 0, wakeCount: 1, cost: null },
    ],
    [
      { prompt_tokens: 10, fresh_prompt_tokens: 7, cost: Number.NaN },
      { promptTokens: 10, completionTokens: 0, cachedTokens: 0, totalTokens: 10, freshPromptTokens: 7, wakeCount: 0, cost: null },
    ],
    [
      { completion_tokens: 5, cost: '0.30' },
      { promptTokens: 0, completionTokens: 5, cachedTokens: 0, totalTokens: 5, freshPromptTokens: 0, wakeCount: 0, cost: null },
    ],
    [
      { prompt_tokens: 1, cost: Infinity },
      { promptTokens: 1, completionTokens: 0, cachedTokens: 0, totalTokens: 1, freshPromptTokens: 1, wakeCount: 0, cost: null },
    ],
  ])('%j reads as %j', (raw, want) => {
    expect(normaliseUsage(raw)).toEqual(want);
  });
});
