// Counters of how busy the page is ("workspaceNotify", "desktopFsEvent") and
// the totals of the long tasks the engine reported, kept in memory for the
// session health probe.
const counts = new Map<string, number>();

export interface LongTaskTotals {
  totalCount: number;
  totalDurationMs: number;
  maxDurationMs: number;
}

let longTasks: LongTaskTotals = { totalCount: 0, totalDurationMs: 0, maxDurationMs: 0 };

export function countHealthTick(name: string): void {
  counts.set(name, (counts.get(name) ?? 0) + 1);
}

export function healthTicks(): Record<string, number> {
  return Object.fromEntries(counts);
}

/** Adds one long task of `durationMs` to the totals and bumps the "longTask" counter. */
export function countLongTask(durationMs: number): void {
  const duration = Number.isFinite(durationMs) && durationMs > 0 ? durationMs : 0;
  longTasks = {
    totalCount: longTasks.totalCount + 1,
    totalDurationMs: longTasks.totalDurationMs + duration,
    maxDurationMs: Math.max(longTasks.maxDurationMs, duration),
  };
  countHealthTick('longTask');
}

export function longTaskTotals(): LongTaskTotals {
  return longTasks;
}

export function resetHealthTicksForTests(): void {
  counts.clear();
  longTasks = { totalCount: 0, totalDurationMs: 0, maxDurationMs: 0 };
}
