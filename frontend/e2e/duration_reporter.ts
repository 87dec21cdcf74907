// A reporter that writes how long each file of the window suite took, hooks and collection
// included, as a table of seconds by the file's path under the front end's folder
// (scripts/e2e-durations merges the parts' tables into e2e/durations.json).
import { writeFileSync } from 'node:fs';
import { relative } from 'node:path';

import type { File, Reporter } from 'vitest';

import type { SuiteDurations } from './suite_parts';

export function fileSeconds(file: File): number {
  const ms = (file.result?.duration ?? 0) + (file.collectDuration ?? 0) + (file.setupDuration ?? 0) + (file.prepareDuration ?? 0) + (file.environmentLoad ?? 0);
  return Math.round(ms / 100) / 10;
}

export class DurationReporter implements Reporter {
  constructor(
    private readonly root: string,
    private readonly output: string,
  ) {}

  onFinished(files: File[] = []): void {
    const table: SuiteDurations = {};
    for (const file of files) table[relative(this.root, file.filepath)] = fileSeconds(file);
    writeFileSync(this.output, `${JSON.stringify(table, null, 2)}\n`);
  }
}
