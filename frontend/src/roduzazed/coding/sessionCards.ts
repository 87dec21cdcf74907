// The session cards of a coding thread: the card that marks a job's start
// and the one "bookend" card of its latest pause, resume or end, which each
// later state replaces. After writing a card that is neither a start nor a
// resume, the thread view is asked to scroll to it.
import { isObject, text } from '../../feed/feedItem';
import { upsertArchitectureCard } from '../../feed/feedStore';
import type { KeysOf } from '../../core/pageRecords';
import type { RoduzazedSessionCard } from '../../core/pageRecords.generated';
import { normalisePausedText, usageOfCounts, type RoduzazedUsage } from '../jobRecord';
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
  usage?: unknown;
}

export interface SessionPayload {
  status: string;
  summary: string;
  jobId: string | null;
  threadId: string;
  hasSeal: boolean;
  jobKind?: string;
  briefing?: string;
  pauseReason?: string;
  outcomeIntent?: string;
  projectFolder?: string;
  usage?: SessionCardUsage;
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

/** A card's usage as the core keeps it on its cards (snake_case); the window's own cards add the fresh prompt count and leave out a cost not known. */
export type SessionCardUsage = Omit<NonNullable<RoduzazedSessionCard['usage']>, 'cost'> & { fresh_prompt_tokens?: number; cost?: number };

const countOf = (value: unknown) => (typeof value === 'number' ? value : 0);

/** The counts of a job's usage as the core's reports and the window's job records spell them (camelCase). */
function usageOfJob(raw: unknown): RoduzazedUsage | null {
  if (!isObject(raw)) return null;
  const usage: KeysOf<RoduzazedUsage> = raw;
  return usageOfCounts({
    promptTokens: countOf(usage.promptTokens),
    completionTokens: countOf(usage.completionTokens),
    cachedTokens: countOf(usage.cachedTokens),
    totalTokens: countOf(usage.totalTokens),
    ...(typeof usage.freshPromptTokens === 'number' ? { freshPromptTokens: usage.freshPromptTokens } : {}),
    wakeCount: countOf(usage.wakeCount),
    cost: typeof usage.cost === 'number' ? usage.cost : null,
  });
}

/** The usage a card carries, as the window shows it (its fresh prompt count is its prompt count less the cached). */
export function usageOfCard(raw: unknown): RoduzazedUsage | null {
  if (!isObject(raw)) return null;
  const usage: KeysOf<NonNullable<RoduzazedSessionCard['usage']>> = raw;
  return usageOfCounts({
    promptTokens: countOf(usage.prompt_tokens),
    completionTokens: countOf(usage.completion_tokens),
    cachedTokens: countOf(usage.cached_tokens),
    totalTokens: countOf(usage.total_tokens),
    wakeCount: countOf(usage.wake_count),
    cost: typeof usage.cost === 'number' ? usage.cost : null,
  });
}

/** The usage of a job (a report's, a Lite or designer finish's, a job record's) as a card carries it; null when it counts no tokens. */
export function sessionUsage(raw: unknown): SessionCardUsage | null {
  const usage = usageOfJob(raw);
  if (!usage) return null;
  const out: SessionCardUsage = {
    prompt_tokens: usage.promptTokens,
    completion_tokens: usage.completionTokens,
    cached_tokens: usage.cachedTokens,
    total_tokens: usage.totalTokens,
    fresh_prompt_tokens: usage.freshPromptTokens,
    wake_count: usage.wakeCount,
  };
  if (usage.cost !== null) out.cost = usage.cost;
  return out;
}

export function sessionPayload(input: SessionCardInput): SessionPayload {
  const status = text(input.status) || 'started';
  const resumed = status === 'resumed';
  const payload: SessionPayload = {
    status,
    summary: resumed ? '' : normalisePausedText(text(input.summary), input.hasSeal === true),
    jobId: text(input.jobId) || null,
    threadId: text(input.threadId),
    hasSeal: input.hasSeal === true,
  };
  if (text(input.jobKind)) payload.jobKind = text(input.jobKind);
  if (text(input.briefing)) payload.briefing = text(input.briefing);
  if (!resumed && text(input.pauseReason)) payload.pauseReason = text(input.pauseReason);
  if (text(input.outcomeIntent)) payload.outcomeIntent = text(input.outcomeIntent);
  if (text(input.projectFolder)) payload.projectFolder = text(input.projectFolder);
  const usage = resumed ? null : sessionUsage(input.usage);
  if (usage) payload.usage = usage;
  return payload;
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

/** The session record a card item carries (its metadata's, else its payload), or null. */
export function sessionOfItem(item: { metadata?: Record<string, unknown>; payload?: unknown } | undefined): Record<string, unknown> | null {
  if (!item) return null;
  if (isObject(item.metadata?.roduzazedSession)) return item.metadata!.roduzazedSession as Record<string, unknown>;
  return isObject(item.payload) ? item.payload : null;
}
