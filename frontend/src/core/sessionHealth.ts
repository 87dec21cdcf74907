// Counters of how busy the page is ("workspaceNotify", "desktopFsEvent"),
// kept in memory for the session health report.
const counts = new Map<string, number>();

export function countHealthTick(name: string): void {
  counts.set(name, (counts.get(name) ?? 0) + 1);
}

export function healthTicks(): Record<string, number> {
  return Object.fromEntries(counts);
}
