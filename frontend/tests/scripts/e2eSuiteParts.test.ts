// The window suite's files dealt to its parts by their measured durations: every file in exactly one
// part, the parts' sums close, a file the table does not know on the lighter side, the same deal
// whatever order the files are listed in, and the committed table naming only files that exist.
// @vitest-environment node
import { readdirSync, readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { describe, expect, it } from 'vitest';

import { dealSuiteFiles, parseSuitePart, suitePartFiles, type SuiteDurations } from '../../e2e/suite_parts';

const sum = (files: string[], durations: SuiteDurations) => files.reduce((total, file) => total + (durations[file] ?? 0), 0);

describe('the window suite in parts', () => {
  it.each([
    ['1/2', { index: 1, count: 2 }],
    ['2/2', { index: 2, count: 2 }],
    [' 3/4 ', { index: 3, count: 4 }],
    ['1/1', { index: 1, count: 1 }],
  ])('reads the part %j', (text, part) => {
    expect(parseSuitePart(text)).toEqual(part);
  });

  it.each(['0/2', '3/2', '1/0', '1', '1/2/3', 'a/b', ''])('refuses the part %j', (text) => {
    expect(() => parseSuitePart(text)).toThrow(/N\/M/);
  });

  it('deals the longest files first, each to the part with the least time so far', () => {
    const durations: SuiteDurations = { 'e2e/a.e2e.ts': 300, 'e2e/b.e2e.ts': 200, 'e2e/c.e2e.ts': 150, 'e2e/d.e2e.ts': 100, 'e2e/e.e2e.ts': 50 };
    const parts = dealSuiteFiles(Object.keys(durations), durations, 2);
    expect(parts).toEqual([
      ['e2e/a.e2e.ts', 'e2e/d.e2e.ts'],
      ['e2e/b.e2e.ts', 'e2e/c.e2e.ts', 'e2e/e.e2e.ts'],
    ]);
    expect([sum(parts[0], durations), sum(parts[1], durations)]).toEqual([400, 400]);
  });

  it('deals the files the table does not know last, each to the lighter part, counted as the median', () => {
    const durations: SuiteDurations = { 'e2e/a.e2e.ts': 100, 'e2e/b.e2e.ts': 60, 'e2e/c.e2e.ts': 30 };
    const files = [...Object.keys(durations), 'e2e/new.e2e.ts'];
    const parts = dealSuiteFiles(files, durations, 2);
    expect(parts).toEqual([['e2e/a.e2e.ts'], ['e2e/b.e2e.ts', 'e2e/c.e2e.ts', 'e2e/new.e2e.ts']]);
    // Two new files go to both parts in turn rather than piling on one.
    const two = dealSuiteFiles(['e2e/x.e2e.ts', 'e2e/y.e2e.ts'], {}, 2);
    expect(two).toEqual([['e2e/x.e2e.ts'], ['e2e/y.e2e.ts']]);
  });

  it('deals the same whatever order the files are listed in, every file once', () => {
    const durations: SuiteDurations = {};
    const files = Array.from({ length: 40 }, (_, i) => `e2e/f${String(i).padStart(2, '0')}.e2e.ts`);
    files.forEach((file, i) => {
      if (i % 7) durations[file] = ((i * 37) % 90) + 5;
    });
    const reversed = [...files].reverse();
    for (const count of [1, 2, 3, 5]) {
      const parts = dealSuiteFiles(files, durations, count);
      expect(dealSuiteFiles(reversed, durations, count)).toEqual(parts);
      expect(parts.flat().sort()).toEqual(files);
      for (let index = 1; index <= count; index++) {
        expect(suitePartFiles(reversed, durations, { index, count })).toEqual(parts[index - 1]);
      }
    }
    const [first, second] = dealSuiteFiles(files, durations, 2);
    const longest = Math.max(...Object.values(durations));
    expect(Math.abs(sum(first, durations) - sum(second, durations))).toBeLessThanOrEqual(longest);
  });

  it('keeps a committed table that names only files of the suite, each with its seconds', () => {
    const frontend = resolve(__dirname, '../..');
    const table = JSON.parse(readFileSync(join(frontend, 'e2e', 'durations.json'), 'utf8')) as SuiteDurations;
    const suite = new Set(readdirSync(join(frontend, 'e2e')).filter((name) => name.endsWith('.e2e.ts')).map((name) => `e2e/${name}`));
    for (const [file, seconds] of Object.entries(table)) {
      expect(suite.has(file), file).toBe(true);
      expect(seconds).toBeGreaterThanOrEqual(0);
    }
  });
});
