// @vitest-environment node
import { describe, expect, it } from 'vitest';

import { EMPTY_DISK_PULSE, normaliseDiskPulse, usageOfCounts, type RoduzazedUsage } from '../../src/roduzazed/jobRecord';
import { diskPulseEntry } from '../support/roduzazedTable';
import {
  compactAge,
  costText,
  diskPulseParts,
  folderName,
  mergeUsage,
  outcomePreview,
  runAge,
  runDuration,
  showsDiskPulse,
  tokenCount,
  usageLongLine,
  usageShortLine,
} from '../../src/roduzazed/runFormat';

const usage = (fields: Partial<RoduzazedUsage>) =>
  usageOfCounts({
    promptTokens: 0,
    completionTokens: 0,
    cachedTokens: 0,
    totalTokens: (fields.promptTokens ?? 0) + (fields.completionTokens ?? 0),
    wakeCount: 0,
    cost: null,
    ...fields,
  }) as RoduzazedUsage;
const group = (n: number) => n.toLocaleString();

describe('token and cost texts', () => {
  it.each([
    [0, '0'],
    [999, '999'],
    [1000, '1.0k'],
    [1549, '1.5k'],
    [12_345, '12.3k'],
    [999_949, '999.9k'],
    [1_000_000, '1.0M'],
    [2_460_000, '2.5M'],
    [-4, '0'],
  ])('%d tokens read "%s"', (n, want) => {
    expect(tokenCount(n)).toBe(want);
  });

  it.each([
    [0.04, '$ 0.04'],
    [0.999, '$ 1.00'],
    [12, '$ 12.00'],
    [0, '$ 0.00'],
    [-3, '$ 0.00'],
    [null, '$ 0.00'],
    [undefined, '$ 0.00'],
  ])('cost %s reads "%s"', (cost, want) => {
    expect(costText(cost)).toBe(want);
  });
});

describe('usage lines', () => {
  it.each([
    [{ promptTokens: 1200, completionTokens: 310, cachedTokens: 400, cost: 0.04 }, 'in 1.2k (400 cached) · out 310 · $ 0.04', `${group(1510)} tokens · Input 1.2k (400 cached) · Output 310 · Cost $ 0.04`],
    [{ promptTokens: 800, completionTokens: 20 }, 'in 800 · out 20', '820 tokens · Input 800 · Output 20'],
    [{ completionTokens: 5, cost: 0 }, 'out 5 · $ 0.00', '5 tokens · Output 5 · Cost $ 0.00'],
    [{ promptTokens: 2_500_000, completionTokens: 40_000, totalTokens: 2_540_000, cost: 3.5 }, 'in 2.5M · out 40.0k · $ 3.50', `${group(2_540_000)} tokens · Input 2.5M · Output 40.0k · Cost $ 3.50`],
    [{ totalTokens: 70 }, '', '70 tokens'],
  ])('%j reads "%s" and "%s"', (raw, short, long) => {
    expect(usageShortLine(usage(raw))).toBe(short);
    expect(usageLongLine(usage(raw))).toBe(long);
  });

  it('no usage reads as nothing', () => {
    expect(usageShortLine(null)).toBe('');
    expect(usageLongLine(undefined)).toBe('');
  });

  it.each([
    ['the larger total wins', { totalTokens: 10 }, { totalTokens: 20 }, 'b'],
    ['the first wins a tie', { totalTokens: 20 }, { totalTokens: 20 }, 'a'],
    ['the first when larger', { totalTokens: 30 }, { totalTokens: 20 }, 'a'],
    ['a missing one loses', null, { totalTokens: 1 }, 'b'],
    ['a missing second loses', { totalTokens: 1 }, null, 'a'],
  ])('%s', (_name, rawA, rawB, want) => {
    const a = rawA ? usage(rawA) : null;
    const b = rawB ? usage(rawB) : null;
    expect(mergeUsage(a, b)).toBe(want === 'a' ? a : b);
  });

  it('two missing usages merge to none', () => {
    expect(mergeUsage(null, undefined)).toBeNull();
  });
});

describe('disk pulse parts', () => {
  it.each([
    [{ created: 2, edited: 3, deleted: 1, addedLines: 40, removedLines: 7 }, '2 created · 3 edited · 1 deleted', '+40', '\u22127'],
    [{ edited: 1, addedLines: 3 }, '1 edited', '+3', ''],
    [{ deleted: 4, removedLines: 12 }, '4 deleted', '', '\u221212'],
    [{ files: 2 }, '', '', ''],
  ])('%j shows "%s" "%s" "%s"', (raw, files, added, removed) => {
    expect(diskPulseParts(normaliseDiskPulse(diskPulseEntry(raw)))).toEqual({ files, added, removed, label: 'Files changed this Roduzazed run' });
  });

  it('a run not live shows its pulse only when it changed something', () => {
    expect(showsDiskPulse(true, EMPTY_DISK_PULSE)).toBe(true);
    expect(showsDiskPulse(false, EMPTY_DISK_PULSE)).toBe(false);
    expect(showsDiskPulse(false, normaliseDiskPulse(diskPulseEntry({ edited: 1 })))).toBe(true);
  });
});

const SECOND = 1000;
const MINUTE = 60 * SECOND;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;
const NOW = 1_800_000_000_000;

describe('times', () => {
  it.each([
    [0, 'just now'],
    [59 * SECOND, 'just now'],
    [-5 * MINUTE, 'just now'],
    [MINUTE, '1 min ago'],
    [59 * MINUTE + 59 * SECOND, '59 min ago'],
    [HOUR, '1 hr ago'],
    [2 * HOUR - 1, '1 hr ago'],
    [2 * HOUR, '2 hrs ago'],
    [23 * HOUR + 59 * MINUTE, '23 hrs ago'],
    [DAY, '1 day ago'],
    [2 * DAY - 1, '1 day ago'],
    [9 * DAY, '9 days ago'],
  ])('a run %d ms old reads "%s"', (age, want) => {
    expect(runAge(NOW - age, NOW)).toBe(want);
  });

  it.each([
    [0, '< 1 min'],
    [59 * SECOND, '< 1 min'],
    [MINUTE, '1 min'],
    [59 * MINUTE, '59 min'],
    [HOUR, '1 hr'],
    [HOUR + 30 * SECOND, '1 hr'],
    [2 * HOUR + 5 * MINUTE, '2 hr 5 min'],
    [26 * HOUR, '26 hr'],
  ])('a live run %d ms long reads "%s"', (length, want) => {
    expect(runDuration(NOW - length, NOW)).toBe(want);
  });

  it.each([
    [0, 'Just now'],
    [44 * SECOND, 'Just now'],
    [45 * SECOND, '1m ago'],
    [89 * SECOND, '1m ago'],
    [90 * SECOND, '2m ago'],
    [59 * MINUTE, '59m ago'],
    [59 * MINUTE + 31 * SECOND, '1h ago'],
    [90 * MINUTE, '2h ago'],
    [23 * HOUR, '23h ago'],
    [23 * HOUR + 31 * MINUTE, '1d ago'],
    [36 * HOUR, '2d ago'],
    [10 * DAY, '10d ago'],
  ])('a desk card %d ms old reads "%s"', (age, want) => {
    expect(compactAge(NOW - age, NOW)).toBe(want);
  });
});

describe('folder name and goal preview', () => {
  it.each([
    ['/home/ana/code/shop', 'shop'],
    ['/home/ana/code/shop/', 'shop'],
    ['C:\\Users\\ana\\shop', 'shop'],
    ['C:\\Users\\ana\\shop\\', 'shop'],
    ['shop', 'shop'],
    ['', ''],
    [null, ''],
  ])('the folder of %s is "%s"', (path, want) => {
    expect(folderName(path)).toBe(want);
  });

  const words = (n: number) => Array.from({ length: n }, (_, i) => `w${String(i).padStart(3, '0')}`).join(' ');

  it.each([
    ['a short goal stays whole', '  make   the\ntests  pass ', 160, 'make the tests pass', false],
    ['exactly the limit stays whole', 'x'.repeat(160), 160, 'x'.repeat(160), false],
    ['a long goal is cut at the last blank', words(40), 160, words(32), true],
    ['a cut that would lose more than a quarter is made hard', `${'a'.repeat(100)} ${'b'.repeat(100)}`, 160, `${'a'.repeat(100)} ${'b'.repeat(59)}`, true],
    ['the blank at three quarters is still taken', `${'a'.repeat(120)} ${'b'.repeat(80)}`, 160, 'a'.repeat(120), true],
    ['a summary is cut to its own limit', words(30), 110, words(22), true],
  ])('%s', (_name, value, limit, want, clipped) => {
    const preview = outcomePreview(value, limit);
    expect(preview.text).toBe(want);
    expect(preview.clipped).toBe(clipped);
    expect(preview.text.length).toBeLessThanOrEqual(limit);
    expect(preview.full).toBe(value.replace(/\s+/g, ' ').trim());
  });
});
