// The head every host-turn feed record, notice and request body is read
// through, and the words a failed turn shows.
import type { KeysOf } from '../../core/pageRecords';
import type { FeedEnvelope, HostTurnContextHead, TurnRequestMetadata } from '../../core/pageRecords.generated';
import { isCreditsError, isNoEndpointError, transportCode, TRANSPORT_SENTENCES } from '../../llm/providerErrors';

export interface HostTurnContext {
  threadId: string;
  turnId: string;
  sessionId: string;
  wakeIndex: number;
  assistantLiveId: string;
  jobId: string;
  mode: 'human' | 'roduzazed';
  roduzazedDriven: boolean;
  roduzazedSlot: '' | 'a' | 'b';
  workspaceRoot: string;
  viaRoduzazed: boolean;
}

export const isObject = (value: unknown): value is Record<string, unknown> =>
  value !== null && typeof value === 'object' && !Array.isArray(value);
export const text = (value: unknown) => (typeof value === 'string' ? value.trim() : '');

/**
 * The ids a host-turn payload carries, under the keys the core's heads write them: a feed record's
 * envelope, a notice's head, a request's metadata (the turn's opening notice adds its folder).
 */
export type HostTurnHead = KeysOf<FeedEnvelope & HostTurnContextHead & TurnRequestMetadata> & {
  readonly workspaceRoot?: unknown;
};

export function hostTurnContext(body: unknown): HostTurnContext {
  const raw: HostTurnHead = isObject(body) ? body : {};
  const threadId = text(raw.threadId);
  const turnId = text(raw.turnId);
  const roduzazed = text(raw.mode).toLowerCase() === 'roduzazed' || raw.roduzazedDriven === true;
  const slot = text(raw.roduzazedSlot).toLowerCase();
  return {
    threadId,
    turnId,
    sessionId: text(raw.sessionId),
    wakeIndex: typeof raw.wakeIndex === 'number' && raw.wakeIndex > 0 ? raw.wakeIndex : 1,
    assistantLiveId: text(raw.assistantLiveId) || (turnId ? `assistant_${turnId}` : ''),
    jobId: text(raw.jobId),
    mode: roduzazed ? 'roduzazed' : 'human',
    roduzazedDriven: roduzazed,
    roduzazedSlot: roduzazed ? (slot === 'b' ? 'b' : 'a') : '',
    workspaceRoot: text(raw.workspaceRoot),
    viaRoduzazed: raw.viaRoduzazed === true,
  };
}

// Failed turns.

export { isCreditsError, isNoEndpointError, transportCode };

/** What a failed turn shows: the transport sentence, else the error, else "Coding turn failed.". */
export function shownTurnError(raw: unknown): string {
  const code = transportCode(raw);
  if (code) return TRANSPORT_SENTENCES[code] ?? 'The connection to the provider failed. Try again.';
  return text(raw) || 'Coding turn failed.';
}
