import { readdirSync, readFileSync } from 'node:fs';
import { join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';

import { defineConfig } from 'vitest/config';

import { DurationReporter } from './e2e/duration_reporter';
import { parseSuitePart, suitePartFiles, type SuiteDurations } from './e2e/suite_parts';

// End-to-end tests: the real built application driven through WebKitWebDriver
// (scripts/test runs them under a private display, through CTest). QUORVEX_E2E_PART ("N/M") runs one
// part of the suite, its files dealt by their measured durations (e2e/durations.json); and
// QUORVEX_E2E_DURATIONS_DIR names a folder where each run writes the seconds each of its files took
// (scripts/e2e-durations merges them into the table).

const root = fileURLToPath(new URL('.', import.meta.url));

function suiteFiles(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) return suiteFiles(path);
    return entry.name.endsWith('.e2e.ts') ? [relative(root, path)] : [];
  });
}

function partInclude(partText: string | undefined): string[] {
  if (!partText) return ['e2e/**/*.e2e.ts'];
  const durations = JSON.parse(readFileSync(join(root, 'e2e', 'durations.json'), 'utf8')) as SuiteDurations;
  return suitePartFiles(suiteFiles(join(root, 'e2e')), durations, parseSuitePart(partText));
}

const part = process.env.QUORVEX_E2E_PART;
const durationsDir = process.env.QUORVEX_E2E_DURATIONS_DIR;
const durationsFile = durationsDir && join(durationsDir, `part-${(part || 'whole').replace('/', 'of')}.json`);

export default defineConfig({
  test: {
    environment: 'node',
    include: partInclude(part),
    fileParallelism: false,
    testTimeout: 60000,
    hookTimeout: 60000,
    ...(durationsFile ? { reporters: ['default', new DurationReporter(root, durationsFile)] } : {}),
  },
});
