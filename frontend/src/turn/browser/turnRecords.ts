// A browser turn as the thread store keeps it (and the history database
// stores it): the user's message and the turn's raw events in order, the
// assistant's texts, tool calls and tool results; the conversation the next
// turn sends is read back from these records.
import type { FeedItem } from '../../feed/feedItem';
import type { ChatMessage } from '../../llm/client/requestBody';
import { transportCode } from '../../llm/providerErrors';
import { indexEntryOf, NEW_CHAT_TITLE, sortThreads, type ThreadRecord, type ThreadState } from '../../threads/threadRecords';
import { shownTurnError } from '../hostTurn/hostTurnContext';

export interface RawEvent {
  id: string;
  type: 'message' | 'tool_call' | 'tool_result';
  role?: 'user' | 'assistant';
  toolCallId?: string;
  name?: string;
  status?: string;
  content?: string;
  args?: Record<string, unknown>;
  result?: string;
  error?: string;
  images?: unknown[];
  observation?: Record<string, unknown>;
  metadata?: Record<string, unknown>;
  createdAt: string;
}

export interface TurnRecord {
  id: string;
  userMessage: { content: string; images?: unknown[] };
  rawEvents: RawEvent[];
  startedAt: string;
  completedAt: string | null;
  tokenUsage: { prompt: number; completion: number; total: number };
  toolCount: number;
  model: string;
  metadata: Record<string, unknown>;
}

const isObject = (value: unknown): value is Record<string, unknown> => value !== null && typeof value === 'object' && !Array.isArray(value);
const text = (value: unknown) => (typeof value === 'string' ? value : '');

/** The result a tool call without one stands with in the conversation (a turn stopped before it finished). */
export const NO_RESULT = 'Not run: the turn stopped before this call finished.';

/** What the model reads after a reply of its own that the provider's stream cut short. */
export const CUT_REPLY_NOTE = "[This reply was cut off: the provider's stream ended before the model finished it.]";

/**
 * The messages of the stored turns, oldest first: user, assistant (with its tool calls) and tool
 * results; a tool call the turn has no result for gets one, as the model's protocol needs.
 */
export function conversationOf(turns: readonly Record<string, unknown>[]): ChatMessage[][] {
  return turns.map((turn) => {
    const messages: ChatMessage[] = [];
    let open: ChatMessage | null = null;
    const answered = new Set<string>();
    /** After each assistant message and the results that follow it, the results its calls lack. */
    const answerOpenCalls = () => {
      for (let at = messages.length - 1; at >= 0; at -= 1) {
        const calls = (messages[at].tool_calls ?? []) as { id: string }[];
        const missing = calls.filter((call) => !answered.has(call.id));
        if (missing.length === 0) continue;
        let insertAt = at + 1;
        while (insertAt < messages.length && messages[insertAt].role === 'tool') insertAt += 1;
        messages.splice(insertAt, 0, ...missing.map((call) => ({ role: 'tool' as const, tool_call_id: call.id, content: NO_RESULT })));
      }
    };
    for (const raw of Array.isArray(turn.rawEvents) ? turn.rawEvents : []) {
      if (!isObject(raw)) continue;
      if (raw.type === 'message' && raw.role === 'user') {
        messages.push({ role: 'user', content: text(raw.content) });
        open = null;
      } else if (raw.type === 'message' && raw.role === 'assistant') {
        const cut = isObject(raw.metadata) && raw.metadata.cutShort === true;
        open = { role: 'assistant', content: cut ? `${text(raw.content)}\n\n${CUT_REPLY_NOTE}` : text(raw.content), tool_calls: [] };
        messages.push(open);
      } else if (raw.type === 'tool_call') {
        if (!open) {
          open = { role: 'assistant', content: '', tool_calls: [] };
          messages.push(open);
        }
        open.tool_calls!.push({ id: text(raw.toolCallId) || text(raw.id), type: 'function', function: { name: text(raw.name), arguments: JSON.stringify(isObject(raw.args) ? raw.args : {}) } });
      } else if (raw.type === 'tool_result') {
        const id = text(raw.toolCallId) || text(raw.id);
        answered.add(id);
        messages.push({ role: 'tool', tool_call_id: id, content: text(raw.result) || text(raw.error) });
        open = null;
      }
    }
    answerOpenCalls();
    return messages;
  });
}

/** Oldest turns dropped first until the estimate fits the budget; the newest turn always stays. */
export function fitToBudget(turns: ChatMessage[][], fixedTokens: number, budget: number | null, estimate: (text: string) => number): ChatMessage[][] {
  if (!budget || budget <= 0) return turns;
  const sizes = turns.map((messages) => messages.reduce((sum, message) => sum + estimate(JSON.stringify(message)), 0));
  let total = fixedTokens + sizes.reduce((a, b) => a + b, 0);
  let first = 0;
  while (total > budget && first < turns.length - 1) {
    total -= sizes[first];
    first += 1;
  }
  return turns.slice(first);
}

const titleOf = (message: string) => {
  const line = message.replace(/\s+/g, ' ').trim();
  return line.length > 60 ? `${line.slice(0, 59)}…` : line;
};

/** The thread `known` (a new one when null) with the turn added or replaced, titled by the turn when it had no title. */
export function threadWithTurn(known: ThreadRecord | null, threadId: string, turn: TurnRecord, at: string): ThreadRecord {
  const base: ThreadRecord = known ?? { id: threadId, title: NEW_CHAT_TITLE, summary: '', tags: [], status: 'active', model: null, ledger: [], createdAt: at, turns: [] };
  const turns = (base.turns ?? []).filter((entry) => entry.id !== turn.id);
  const title = !text(base.title).trim() || base.title === NEW_CHAT_TITLE ? titleOf(turn.userMessage.content) || NEW_CHAT_TITLE : base.title;
  return { ...base, title, model: turn.model || base.model, updatedAt: at, turns: [...turns, turn as unknown as Record<string, unknown>] };
}

/** The thread with the sealed turn added (or replaced), in the list, the index and as the active thread when it is. */
export function withSealedTurn(state: ThreadState, threadId: string, turn: TurnRecord, at: string): ThreadState {
  const known = state.threads.find((thread) => thread.id === threadId) ?? (state.activeThread?.id === threadId ? state.activeThread : null);
  const thread = threadWithTurn(known, threadId, turn, at);
  const threads = sortThreads([thread, ...state.threads.filter((entry) => entry.id !== threadId)]);
  return {
    ...state,
    threads,
    threadIndex: threads.map((entry) => ({ ...indexEntryOf(entry), turnCount: entry.turns?.length ?? 0 })),
    activeThread: state.activeThread?.id === threadId ? thread : state.activeThread,
  };
}

/** The feed items of stored turns, as a browser turn paints them: the user's message, texts, tools and the reply. */
export function feedItemsOfTurns(turns: readonly Record<string, unknown>[]): FeedItem[] {
  const items: FeedItem[] = [];
  for (const turn of turns) {
    const turnId = text(turn.id);
    if (!turnId) continue;
    const events = (Array.isArray(turn.rawEvents) ? turn.rawEvents : []).filter(isObject);
    const tools = new Map<string, FeedItem>();
    let reply: FeedItem | null = null;
    for (const event of events) {
      const at = text(event.createdAt) || undefined;
      if (event.type === 'message' && event.role === 'user') {
        const item: FeedItem = { id: `${turnId}:user`, type: 'user', role: 'user', content: text(event.content), createdAt: at, turnId };
        if (Array.isArray(event.images) && event.images.length > 0) item.images = event.images;
        items.push(item);
      } else if (event.type === 'message' && event.role === 'assistant') {
        reply = { id: text(event.id) || `${turnId}:text:${items.length}`, type: 'text', role: 'assistant', content: text(event.content), createdAt: at, turnId, metadata: { feedLane: 'durable', streaming: false, pending: false } };
        items.push(reply);
      } else if (event.type === 'tool_call' || event.type === 'tool_result') {
        const callId = text(event.toolCallId) || text(event.id);
        const id = `${turnId}:${callId}`;
        const known = tools.get(id);
        const item: FeedItem = known ?? { id, type: 'tool', role: 'assistant', name: text(event.name), status: 'running', createdAt: at, turnId };
        if (event.type === 'tool_call') item.args = isObject(event.args) ? event.args : {};
        else {
          item.status = text(event.status) || 'done';
          item.result = text(event.result);
          // The card's reason, kept beside the result when the model read more than it (the path it named).
          if (item.status === 'error') item.error = text(event.error) || text(event.result);
          if (isObject(event.observation)) item.observation = event.observation;
          // The marks its row reads (a refusal, a lookup's wire kind) come back with it.
          if (isObject(event.metadata)) item.metadata = { ...item.metadata, ...event.metadata };
        }
        if (!known) {
          tools.set(id, item);
          items.push(item);
        }
      }
    }
    // The turn's last text is its reply, sealed with the turn's model and usage; a stopped turn says why it
    // stopped, and a failed one what failed, on a reply of its own when the failure left it none.
    const meta = isObject(turn.metadata) ? turn.metadata : {};
    const failed = meta.status === 'failed';
    if (!reply && failed) {
      reply = { id: `${turnId}:failure`, type: 'text', role: 'assistant', content: '', createdAt: text(turn.completedAt) || undefined, turnId, metadata: { feedLane: 'durable', streaming: false, pending: false } };
      items.push(reply);
    }
    if (reply) {
      const usage = isObject(turn.tokenUsage) ? turn.tokenUsage : {};
      const code = failed ? transportCode(meta.error) : '';
      const stop =
        meta.status === 'cancelled'
          ? { stopped: true, error: text(meta.stopReason) || 'Stopped by you.' }
          : failed
            ? { error: shownTurnError(meta.error), ...(code ? { transportCode: code } : {}) }
            : {};
      reply.metadata = {
        ...reply.metadata,
        ...stop,
        model: text(turn.model),
        turnCompletedAt: text(turn.completedAt) || undefined,
        usage: { prompt_tokens: usage.prompt ?? 0, completion_tokens: usage.completion ?? 0, total_tokens: usage.total ?? 0, cached_tokens: 0 },
      };
    }
  }
  return items;
}
