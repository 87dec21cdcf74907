// The texts the Roduzazed surfaces show for a run: token use and cost, what it changed on disk,
// its age or duration, its folder and a preview of its goal.
import type { DiskPulse, RoduzazedUsage } from './jobRecord';

const PARTS = ' · ';
const MINUS = '\u2212';
export const DISK_PULSE_LABEL = 'Files changed this Roduzazed run';

/** A token count: whole below 1,000, then thousands or millions with one decimal. */
export function tokenCount(value: number): string {
  const n = Math.max(0, Math.floor(value));
  if (n < 1000) return String(n);
  if (n < 1_000_000) return `${(n / 1000).toFixed(1)}k`;
  return `${(n / 1_000_000).toFixed(1)}M`;
}

/** Dollars with two decimals; "$ 0.00" for a missing or negative cost. */
export function costText(cost: number | null | undefined): string {
  const value = typeof cost === 'number' && Number.isFinite(cost) && cost > 0 ? cost : 0;
  return `$ ${value.toFixed(2)}`;
}

function inputPart(usage: RoduzazedUsage): string {
  const cached = usage.cachedTokens > 0 ? ` (${tokenCount(usage.cachedTokens)} cached)` : '';
  return `${tokenCount(usage.promptTokens)}${cached}`;
}

/** "in 1.2k (400 cached) · out 310 · $ 0.04": each count only when above 0, the cost when known. */
export function usageShortLine(usage: RoduzazedUsage | null | undefined): string {
  if (!usage) return '';
  const parts: string[] = [];
  if (usage.promptTokens > 0) parts.push(`in ${inputPart(usage)}`);
  if (usage.completionTokens > 0) parts.push(`out ${tokenCount(usage.completionTokens)}`);
  if (usage.cost !== null) parts.push(costText(usage.cost));
  return parts.join(PARTS);
}

/** "1,510 tokens · Input 1.2k (400 cached) · Output 310 · Cost $ 0.04". */
export function usageLongLine(usage: RoduzazedUsage | null | undefined): string {
  if (!usage) return '';
  const parts: string[] = [`${usage.totalTokens.toLocaleString()} tokens`];
  if (usage.promptTokens > 0) parts.push(`Input ${inputPart(usage)}`);
  if (usage.completionTokens > 0) parts.push(`Output ${tokenCount(usage.completionTokens)}`);
  if (usage.cost !== null) parts.push(`Cost ${costText(usage.cost)}`);
  return parts.join(PARTS);
}

/** Of two usages of one job, the one with more total tokens; the first on a tie. */
export function mergeUsage(a: RoduzazedUsage | null | undefined, b: RoduzazedUsage | null | undefined): RoduzazedUsage | null {
  if (!a) return b ?? null;
  if (!b) return a;
  return b.totalTokens > a.totalTokens ? b : a;
}

export interface DiskPulseParts {
  /** "2 created · 3 edited", the parts with 0 left out; "" when there are none. */
  files: string;
  /** "+12"; "" when no line was added. */
  added: string;
  /** "−4" (a minus sign); "" when no line was removed. */
  removed: string;
  label: string;
}

export function diskPulseParts(pulse: DiskPulse): DiskPulseParts {
  const files = (
    [
      [pulse.created, 'created'],
      [pulse.edited, 'edited'],
      [pulse.deleted, 'deleted'],
    ] as const
  )
    .filter(([n]) => n > 0)
    .map(([n, word]) => `${n} ${word}`)
    .join(PARTS);
  return {
    files,
    added: pulse.addedLines > 0 ? `+${pulse.addedLines}` : '',
    removed: pulse.removedLines > 0 ? `${MINUS}${pulse.removedLines}` : '',
    label: DISK_PULSE_LABEL,
  };
}

/** Whether a run shows its pulse: a live one always, any other only when it changed something. */
export const showsDiskPulse = (live: boolean, pulse: DiskPulse) => live || pulse.hasActivity;

const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

const plural = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;

/** "just now", "5 min ago", "1 hr ago", "3 hrs ago", "1 day ago", "4 days ago" (rounded down). */
export function runAge(ms: number, now: number): string {
  const elapsed = Math.max(0, now - ms);
  if (elapsed < MINUTE) return 'just now';
  if (elapsed < HOUR) return `${Math.floor(elapsed / MINUTE)} min ago`;
  if (elapsed < DAY) return `${plural(Math.floor(elapsed / HOUR), 'hr', 'hrs')} ago`;
  return `${plural(Math.floor(elapsed / DAY), 'day', 'days')} ago`;
}

/** A live run's duration: "< 1 min", "12 min", "2 hr", "2 hr 5 min". */
export function runDuration(startMs: number, now: number): string {
  const elapsed = Math.max(0, now - startMs);
  if (elapsed < MINUTE) return '< 1 min';
  if (elapsed < HOUR) return `${Math.floor(elapsed / MINUTE)} min`;
  const hours = Math.floor(elapsed / HOUR);
  const minutes = Math.floor((elapsed % HOUR) / MINUTE);
  return minutes > 0 ? `${hours} hr ${minutes} min` : `${hours} hr`;
}

/** The desk cards' age: "Just now" under 45 seconds, then "3m ago", "2h ago", "5d ago" (rounded). */
export function compactAge(ms: number, now: number): string {
  const elapsed = Math.max(0, now - ms);
  if (elapsed < 45_000) return 'Just now';
  const minutes = Math.max(1, Math.round(elapsed / MINUTE));
  if (minutes < 60) return `${minutes}m ago`;
  const hours = Math.max(1, Math.round(elapsed / HOUR));
  if (hours < 24) return `${hours}h ago`;
  return `${Math.max(1, Math.round(elapsed / DAY))}d ago`;
}

/** The last segment of a folder path; backslashes read as slashes. */
export function folderName(path: string | null | undefined): string {
  const segments = String(path ?? '')
    .replace(/\\/g, '/')
    .split('/')
    .map((segment) => segment.trim())
    .filter(Boolean);
  return segments.length > 0 ? segments[segments.length - 1] : '';
}

export interface OutcomePreview {
  /** The text with white space collapsed, cut when longer than the limit (no ellipsis added). */
  text: string;
  /** The whole collapsed text. */
  full: string;
  clipped: boolean;
}

/**
 * A goal or summary cut for a list: white space collapsed; when longer than `limit`, cut at the
 * last blank within the first `limit` characters unless that leaves less than three quarters.
 */
export function outcomePreview(value: string | null | undefined, limit = 160): OutcomePreview {
  const full = String(value ?? '').replace(/\s+/g, ' ').trim();
  if (full.length <= limit) return { text: full, full, clipped: false };
  const head = full.slice(0, limit);
  const blank = head.lastIndexOf(' ');
  const cut = blank >= Math.ceil(limit * 0.75) ? head.slice(0, blank) : head;
  return { text: cut.trimEnd(), full, clipped: true };
}
