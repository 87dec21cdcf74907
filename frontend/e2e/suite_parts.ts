// The window suite runs in parts side by side (tests/CMakeLists.txt), each part one file after
// another. The files are dealt to the parts by their measured durations (e2e/durations.json,
// refreshed by scripts/e2e-durations), the longest first, each to the part with the least time so
// far, so that the parts end together. The files the table does not know yet come last, each to the
// lighter part, counted as the table's median.

/** Seconds each file of the suite took, by its path under the front end's folder (e2e/x.e2e.ts). */
export type SuiteDurations = Record<string, number>;

/** The part a run of the suite is, from its "N/M" form (1-based), or undefined for the whole suite. */
export interface SuitePart {
  index: number;
  count: number;
}

/** Reads "N/M" (1 <= N <= M); anything else is refused with the reason. */
export function parseSuitePart(text: string): SuitePart {
  const match = /^(\d+)\/(\d+)$/.exec(text.trim());
  const index = match ? Number(match[1]) : NaN;
  const count = match ? Number(match[2]) : NaN;
  if (!match || count < 1 || index < 1 || index > count) {
    throw new Error(`a part of the window suite is written N/M with 1 <= N <= M, not "${text}"`);
  }
  return { index, count };
}

function median(values: number[]): number {
  if (values.length === 0) return 1;
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

/** Every part's files, dealt by duration; each part's files in name order. */
export function dealSuiteFiles(files: readonly string[], durations: SuiteDurations, count: number): string[][] {
  const known = files.filter((file) => typeof durations[file] === 'number' && durations[file] >= 0);
  const guess = median(known.map((file) => durations[file]));
  const cost = (file: string) => (known.includes(file) ? durations[file] : guess);
  // The known files the longest first, then the files the table does not know; ties by name, so that
  // every part's process deals the same way.
  const order = [...new Set(files)].sort(
    (a, b) => Number(known.includes(b)) - Number(known.includes(a)) || cost(b) - cost(a) || (a < b ? -1 : a > b ? 1 : 0),
  );
  const parts = Array.from({ length: count }, () => ({ files: [] as string[], seconds: 0 }));
  for (const file of order) {
    let lightest = parts[0];
    for (const part of parts) if (part.seconds < lightest.seconds) lightest = part;
    lightest.files.push(file);
    lightest.seconds += cost(file);
  }
  return parts.map((part) => part.files.sort());
}

/** The files of one part of the suite. */
export function suitePartFiles(files: readonly string[], durations: SuiteDurations, part: SuitePart): string[] {
  return dealSuiteFiles(files, durations, part.count)[part.index - 1];
}
