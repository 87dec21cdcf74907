// The head every host-turn feed record, notice and request body is read
// through, and the words a failed turn shows.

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

export const isCreditsError = (error: string) => error.startsWith('vantor.credits_required:') || error.includes('error (402 ');
export const isNoEndpointError = (error: string) => error.startsWith('vantor.no_endpoints:') || error.includes('error (404 ');

const SENTENCES: Record<string, string> = {
  empty_completion: 'The provider returned an incomplete response. Try again.',
  lost_tool_calls: 'The provider returned an incomplete response. Try again.',
  stream_truncated: 'The provider returned an incomplete response. Try again.',
  provider_start_timeout: 'The provider did not start a response in time. Try again.',
  stream_idle_timeout: 'The provider went silent mid-response. Try again.',
  provider_connect: 'Could not reach the provider. Try again.',
  provider_body: 'The connection dropped while reading the response. Try again.',
  provider_timeout: 'The provider timed out. Try again.',
};

const bodyError = (error: string, phrase: string) => error === phrase || error.startsWith(`${phrase}:`);

/** The transport code of a transport failure; "" for any other error. */
export function transportCode(raw: unknown): string {
  const error = text(raw);
  if (!error || isCreditsError(error) || isNoEndpointError(error)) return '';
  if (error.startsWith('vantor.')) return error.slice('vantor.'.length).split(':')[0].replace(/\./g, '_');
  if (error.startsWith('stream_truncated:')) return 'stream_truncated';
  if (error.startsWith('provider returned no tool calls or content')) return 'empty_completion';
  if (error.startsWith('provider finish_reason=tool_calls but no tool_calls')) return 'lost_tool_calls';
  if (bodyError(error, 'error decoding response body') || bodyError(error, 'request or response body error')) return 'provider_body';
  return '';
}

/** What a failed turn shows: the transport sentence, else the error, else "Coding turn failed.". */
export function shownTurnError(raw: unknown): string {
  const code = transportCode(raw);
  if (code) return SENTENCES[code] ?? 'The connection to the provider failed. Try again.';
  return text(raw) || 'Coding turn failed.';
}
