// The head every host-turn feed record, notice and request body is read
// through, and the words a failed turn shows.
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

function firstText(raw: Record<string, unknown>, ...keys: string[]): string {
  for (const key of keys) if (raw[key] !== undefined && raw[key] !== null) return text(raw[key]);
  return '';
}

export function hostTurnContext(body: unknown): HostTurnContext {
  const raw = isObject(body) ? body : {};
  const threadId = firstText(raw, 'threadId', 'thread_id');
  const turnId = firstText(raw, 'turnId', 'turn_id');
  const roduzazed = text(raw.mode).toLowerCase() === 'roduzazed' || raw.roduzazedDriven === true;
  const slot = firstText(raw, 'roduzazedSlot', 'roduzazed_slot').toLowerCase();
  return {
    threadId,
    turnId,
    sessionId: firstText(raw, 'sessionId', 'session_id'),
    wakeIndex: typeof raw.wakeIndex === 'number' && raw.wakeIndex > 0 ? raw.wakeIndex : 1,
    assistantLiveId: firstText(raw, 'assistantLiveId', 'assistant_live_id') || (turnId ? `assistant_${turnId}` : ''),
    jobId: firstText(raw, 'jobId', 'job_id'),
    mode: roduzazed ? 'roduzazed' : 'human',
    roduzazedDriven: roduzazed,
    roduzazedSlot: roduzazed ? (slot === 'b' ? 'b' : 'a') : '',
    workspaceRoot: firstText(raw, 'workspaceRoot', 'workspace_root'),
    viaRoduzazed: raw.viaRoduzazed === true || raw.via_roduzazed === true,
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
