// A turn's token usage in words: the short line of a lane and the long one.
import type { UsageRecord } from '../../../feed/itemMerge';

export function compactCount(value: number): string {
  if (value < 1000) return String(Math.round(value));
  if (value < 1000000) return `${(value / 1000).toFixed(1)}k`;
  return `${(value / 1000000).toFixed(1)}M`;
}

export function dollars(cost: number | undefined): string {
  return `$ ${typeof cost === 'number' && Number.isFinite(cost) && cost >= 0 ? cost.toFixed(2) : '0.00'}`;
}

export function shortUsage(usage: UsageRecord): string {
  const parts: string[] = [];
  if (usage.prompt_tokens > 0) parts.push(`in ${compactCount(usage.prompt_tokens)}${usage.cached_tokens > 0 ? ` (${compactCount(usage.cached_tokens)} cached)` : ''}`);
  if (usage.completion_tokens > 0) parts.push(`out ${compactCount(usage.completion_tokens)}`);
  if (usage.cost !== undefined) parts.push(dollars(usage.cost));
  return parts.join(' · ');
}

export function longUsage(usage: UsageRecord): string {
  const parts = [`${usage.total_tokens.toLocaleString()} tokens`];
  parts.push(`Input ${compactCount(usage.prompt_tokens)}${usage.cached_tokens > 0 ? ` (${compactCount(usage.cached_tokens)} cached)` : ''}`);
  parts.push(`Output ${compactCount(usage.completion_tokens)}`);
  if (usage.cost !== undefined) parts.push(`Cost ${dollars(usage.cost)}`);
  return parts.join(' · ');
}
