// A browser turn the history holds unfinished whose page went away (a reload
// or a closed tab while it streamed or waited for an approval): it is kept
// with what it did, finished as stopped with the reason, and each tool call
// it made that has no result gets one saying it did not run, so that the
// conversation the next turn sends is whole.

export const STOPPED_TEXT = '> Stopped generating.';
export const PAGE_WENT_AWAY = 'Stopped: the page was reloaded or closed while this turn ran. What it did until then is kept.';
export const CALL_NOT_RUN = 'Not run: the turn stopped before this call finished (the page was reloaded or closed).';

type Turn = Record<string, unknown>;

const isRecord = (value: unknown): value is Record<string, unknown> => value !== null && typeof value === 'object' && !Array.isArray(value);
const text = (value: unknown) => (typeof value === 'string' ? value : '');

/** A turn kept while it ran (marked running, with no end yet). */
export const isUnfinished = (turn: Turn) => !text(turn.completedAt) && isRecord(turn.metadata) && turn.metadata.status === 'running' && Array.isArray(turn.rawEvents);

/** The tool calls of the events without a result, by call id. */
export function callsWithoutResult(events: readonly unknown[]): Record<string, unknown>[] {
  const answered = new Set(events.filter(isRecord).filter((event) => event.type === 'tool_result').map((event) => text(event.toolCallId) || text(event.id)));
  return events.filter(isRecord).filter((event) => event.type === 'tool_call' && !answered.has(text(event.toolCallId) || text(event.id)));
}

/** The turn finished as stopped for `reason` at `at`. */
export function finishedAsStopped(turn: Turn, reason: string, at: string, callResult = CALL_NOT_RUN): Turn {
  const events = (turn.rawEvents as unknown[]).filter(isRecord);
  const results = callsWithoutResult(events).map((call) => ({
    id: `${text(call.id) || text(call.toolCallId)}:not-run`,
    type: 'tool_result',
    toolCallId: text(call.toolCallId) || text(call.id),
    name: text(call.name),
    status: 'error',
    result: callResult,
    createdAt: at,
  }));
  const stop = { id: `${text(turn.id)}:stopped`, type: 'message', role: 'assistant', content: STOPPED_TEXT, createdAt: at };
  const metadata = isRecord(turn.metadata) ? turn.metadata : {};
  return { ...turn, rawEvents: [...events, ...results, stop], completedAt: at, metadata: { ...metadata, status: 'cancelled', stopReason: reason } };
}
