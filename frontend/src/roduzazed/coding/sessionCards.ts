// The session cards of a coding thread: the card that marks a job's start
// and the one "bookend" card of its latest pause, resume or end, which each
// later state replaces. After writing a card that is neither a start nor a
// resume, the thread view is asked to scroll to it.
import { isObject, text } from '../../feed/feedItem';
import { upsertArchitectureCard } from '../../feed/feedStore';
import { readRoduzazedSessionCard, type RoduzazedSessionCard } from '../../core/pageRecords.generated';
import { normalisePausedText, usageOfCounts, type RoduzazedUsage, type RoduzazedUsageEntry } from '../jobRecord';
import type { RunFinishCard } from '../runActions';
import { dispatchScrollToRoduzazedSession } from '../windowEvents';

export const SESSION_KIND = 'roduzazed_session';

export interface SessionCardInput {
  threadId: string;
  /** Names the card when there is no job id. */
  turnId?: string;
  status: string;
  jobId?: string | null;
  summary?: string;
  outcomeIntent?: string;
  projectFolder?: string;
  hasSeal?: boolean;
  jobKind?: string;
  briefing?: string;
  pauseReason?: string | null;
  /** The job's usage as the core writes it (a report's, a Lite finish's) or as the window keeps it. */
  usage?: RoduzazedUsageEntry | RoduzazedUsage | null;
}

function randomId(): string {
  const crypto = (globalThis as { crypto?: { randomUUID?: () => string } }).crypto;
  if (crypto?.randomUUID) return crypto.randomUUID();
  return `${Date.now().toString(36)}-${Math.random().toString(36).slice(2)}`;
}

export function sessionCardId(threadId: string, status: string, jobId: string, turnId = ''): string {
  if (!jobId) return `${turnId || threadId}:roduzazed-session:bookend:${randomId()}`;
  return `${threadId}:roduzazed-session:${jobId}:${status === 'started' ? 'start' : 'bookend'}`;
}

/** A card's usage (snake_case), as the core's cards and the window's own carry it. */
export type SessionCardUsage = NonNullable<RoduzazedSessionCard['usage']>;

/** The usage a card carries, as the window shows it (its fresh prompt count is its prompt count less the cached). */
export function usageOfCard(usage: SessionCardUsage | null | undefined): RoduzazedUsage | null {
  if (!usage) return null;
  return usageOfCounts({
    promptTokens: usage.prompt_tokens,
    completionTokens: usage.completion_tokens,
    cachedTokens: usage.cached_tokens,
    totalTokens: usage.total_tokens,
    wakeCount: usage.wake_count,
    cost: usage.cost ?? null,
  });
}

/** The usage of a job as a card carries it, the cost left out when it is not known; null when it counts no tokens. */
export function sessionUsage(job: RoduzazedUsageEntry | RoduzazedUsage | null | undefined): SessionCardUsage | null {
  const usage = job ? usageOfCounts(job) : null;
  if (!usage) return null;
  return {
    prompt_tokens: usage.promptTokens,
    completion_tokens: usage.completionTokens,
    cached_tokens: usage.cachedTokens,
    total_tokens: usage.totalTokens,
    wake_count: usage.wakeCount,
    ...(usage.cost !== null ? { cost: usage.cost } : {}),
  };
}

export function sessionPayload(input: SessionCardInput): RoduzazedSessionCard {
  const status = text(input.status) || 'started';
  const resumed = status === 'resumed';
  const usage = resumed ? null : sessionUsage(input.usage);
  return {
    status,
    summary: resumed ? '' : normalisePausedText(text(input.summary), input.hasSeal === true),
    jobId: text(input.jobId) || null,
    threadId: text(input.threadId),
    hasSeal: input.hasSeal === true,
    ...(text(input.jobKind) ? { jobKind: text(input.jobKind) } : {}),
    ...(text(input.briefing) ? { briefing: text(input.briefing) } : {}),
    ...(!resumed && text(input.pauseReason) ? { pauseReason: text(input.pauseReason) } : {}),
    ...(text(input.outcomeIntent) ? { outcomeIntent: text(input.outcomeIntent) } : {}),
    ...(text(input.projectFolder) ? { projectFolder: text(input.projectFolder) } : {}),
    ...(usage ? { usage } : {}),
  };
}

/** Writes the card into its thread's feed and returns its id ("" without a thread). */
export function writeSessionCard(input: SessionCardInput): string {
  const threadId = text(input.threadId);
  if (!threadId) return '';
  const payload = sessionPayload(input);
  const jobId = payload.jobId ?? '';
  const id = sessionCardId(threadId, payload.status, jobId, text(input.turnId));
  const content = payload.status === 'resumed' ? '' : payload.summary || payload.outcomeIntent || '';
  upsertArchitectureCard({
    id,
    kind: SESSION_KIND,
    threadId,
    payload,
    content,
    atEnd: payload.status !== 'started',
    metadata: { createdBy: 'roduzazed', roduzazedSession: payload },
  });
  if (payload.status !== 'started' && payload.status !== 'resumed') {
    dispatchScrollToRoduzazedSession({ messageId: id, threadId, jobId });
  }
  return id;
}

/** The bookend card a run opener writes for a run that failed, was cancelled or is blocked. */
export const writeRunFinishCard = (card: RunFinishCard): string => writeSessionCard({ ...card });

/**
 * The session record a card's metadata carries (`roduzazedSession`), or null. The core's stored cards and
 * the window's own are one record, and every build wrote them in its shape.
 */
export const sessionOfMetadata = (metadata: Record<string, unknown> | undefined): RoduzazedSessionCard | null =>
  readRoduzazedSessionCard(metadata?.roduzazedSession);

/** The session record a card item carries (its metadata's, else its payload), or null. */
export function sessionOfItem(item: { metadata?: Record<string, unknown>; payload?: unknown } | undefined): RoduzazedSessionCard | null {
  if (!item) return null;
  return isObject(item.metadata?.roduzazedSession) ? sessionOfMetadata(item.metadata) : readRoduzazedSessionCard(item.payload);
}
