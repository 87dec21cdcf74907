// One whole chat turn run by the page: the opening painted into the chat's
// feed, then model calls and tool runs in turns until the model answers
// without tools, the reply streamed into the chat's live slot, and the turn
// sealed into the feed and the thread store. A stop ends the reply with
// "> Stopped generating.", worded by its reason when it was not the user's.
// The turn is kept in its folder's history as it goes (from the user's
// message on, after every round, and sealed), so a reload keeps it and a
// folder changed meanwhile does not lose it.
import { moveThreadFeedItemToEnd, upsertThreadFeedItem, turnScopedId } from '../../feed/feedStore';
import { declaredWireKind } from '../../feed/toolNames';
import { chatProviderFromSettings } from '../../llm/client/chatProvider';
import { isAbort } from '../../llm/client/errors';
import type { ChatMessage } from '../../llm/client/requestBody';
import { chatCall, type CallResult, type ChatCallOptions, type ToolCallDelta } from '../../llm/client/streamChat';
import type { ChatProvider } from '../../llm/client/chatProvider';
import type { LlmSettings } from '../../llm/types';
import { getThreadState, setThreadState } from '../../threads/threadStore';
import { hostTurnContext } from '../hostTurn/hostTurnContext';
import { openHostTurn, sealHostTurn } from '../hostTurn/notices';
import { commitReplyText } from '../hostTurn/turnPaint';
import { clearLiveSlots, markProviderRetry, setLiveSlot } from '../liveSlots';
import { agentToolsFor, runAgentTool, type AgentWorkspace } from './agentTools';
import type { BrowserTurnSeal } from './browserTurnSeal';
import { salvageArguments, SALVAGED_WRITES, TRUNCATION_NOTE } from './cutArguments';
import { withAttempts } from './providerAttempts';
import { systemPrompt } from './systemPrompt';
import { estimateTokens, loadTokenizer } from './tokenEstimate';
import { callsWithoutResult, STOPPED_TEXT } from '../../threads/unfinishedTurns';
import { conversationOf, fitToBudget, withSealedTurn, type RawEvent, type TurnRecord } from './turnRecords';

export { STOPPED_TEXT };
/** How often a streaming reply is kept in the history, at most. */
const STREAM_KEEP_MS = 1_000;

/** The tools that wait for the user before they run (unless YOLO approves edits). */
const WAITS_FOR_USER = new Set(['files_make_edits', 'files_create_new', 'user_ask_question']);

/** The result of a tool call a stop left without one. */
export const CALL_STOPPED = 'Not run: the turn was stopped before this call finished.';

/** Why a turn was stopped, when it was not the user's Stop: the abort's reason. */
export interface StopReason {
  stopReason: string;
}

export const stopReasonOf = (signal: AbortSignal): string | null => {
  const reason = signal.reason as Partial<StopReason> | undefined;
  return reason && typeof reason === 'object' && typeof reason.stopReason === 'string' ? reason.stopReason : null;
};
/** Model calls of one turn at most; the last of them offers no tools, so a turn that keeps calling tools ends with the model's answer. */
export const MAX_MODEL_CALLS = 24;

export interface BrowserTurnInput {
  chatId: string;
  turnId: string;
  text: string;
  /** What the model reads instead of `text`, when it differs. */
  modelContent?: string;
  images: { url: string; name: string }[];
  signal: AbortSignal;
  settings: LlmSettings;
  workspace: AgentWorkspace | null;
  projectName: string;
  autoApprove: () => boolean;
  /** Where the turn is kept as it goes: its folder's history (none outside a browser folder). */
  keep?: (turn: TurnRecord) => Promise<void>;
  /** Whether the thread store still shows the folder the turn started in: only then does the sealed turn join it. */
  sameFolder?: () => boolean;
}

export interface BrowserTurnDeps {
  call?: (provider: ChatProvider, options: ChatCallOptions) => Promise<CallResult>;
  wait?: (ms: number, signal?: AbortSignal) => Promise<void>;
}

const nowText = () => new Date().toISOString();

function usageNumbers(usage: unknown): { prompt: number; completion: number; total: number } {
  const raw = (usage ?? {}) as Record<string, unknown>;
  const n = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : 0);
  const prompt = n(raw.prompt_tokens);
  const completion = n(raw.completion_tokens);
  return { prompt, completion, total: n(raw.total_tokens) || prompt + completion };
}

function userContent(input: BrowserTurnInput): unknown {
  const words = input.modelContent?.trim() ? input.modelContent : input.text;
  if (input.images.length === 0) return words;
  return [{ type: 'text', text: words }, ...input.images.map((image) => ({ type: 'image_url', image_url: { url: image.url } }))];
}

/** A tool call's arguments as the model wrote them; unreadable ones as none. */
function parsedArguments(text: string | undefined) {
  try {
    return JSON.parse(text || '{}');
  } catch {
    return {};
  }
}

/**
 * A call as it runs: a file write whose arguments were cut off inside its text (not a JSON object, an open string
 * at the end) runs with the string and its objects closed, marked `truncated`; any other call as it came.
 */
function runnableCall(entry: ToolCallDelta): ToolCallDelta & { truncated: boolean } {
  const raw = entry.arguments ?? '';
  if (!SALVAGED_WRITES.has(entry.name) || wholeArguments(raw) === (raw || '{}')) return { ...entry, truncated: false };
  const salvaged = salvageArguments(raw);
  const hollowCreate = entry.name === 'files_create_new' && !(salvaged && String(salvaged.args.path ?? '').trim() && String(salvaged.args.content ?? '').trim());
  if (!salvaged || !salvaged.stringClosed || hollowCreate) return { ...entry, truncated: false };
  return { ...entry, arguments: JSON.stringify(salvaged.args), truncated: true };
}

/** A tool call's arguments as the next request restates them: as written when they are a JSON object, else "{}". */
function wholeArguments(text: string | undefined): string {
  try {
    const value = JSON.parse(text || '{}');
    return value !== null && typeof value === 'object' && !Array.isArray(value) ? (text as string) || '{}' : '{}';
  } catch {
    return '{}';
  }
}

/**
 * The marks a finished call's record carries for its row, as the core marks its receipts: a refusal, and the wire
 * kind of a read or a search (the row names the files read and counts the queries by it).
 */
function outcomeMarks(name: string, outcome: Awaited<ReturnType<typeof runAgentTool>>): Record<string, unknown> {
  const kind = declaredWireKind(name);
  return { ...(LOOKUP_KINDS.has(kind) ? { wireKind: kind } : {}), ...(outcome.refused ? { refused: true } : {}) };
}

const LOOKUP_KINDS: ReadonlySet<string> = new Set(['inspect', 'query']);

/** The feed item of a tool call once it ran. */
function finishedToolItem(itemId: string, name: string, outcome: Awaited<ReturnType<typeof runAgentTool>>, step: number) {
  return {
    id: itemId,
    type: 'tool',
    role: 'assistant',
    name,
    args: outcome.args,
    status: outcome.status,
    result: outcome.result,
    error: outcome.status === 'error' ? (outcome.error ?? outcome.result) : undefined,
    ...(outcome.observation ? { observation: outcome.observation } : {}),
    metadata: { wakeIndex: step, ...outcomeMarks(name, outcome) },
  };
}

/**
 * Keeps the turn's records one at a time, the newest record replacing one still waiting its turn; a failure to
 * keep is logged and the turn goes on. Without a place to keep them, nothing is kept.
 */
function serialKeeper(keepTurn: BrowserTurnInput['keep']): (turn: TurnRecord) => Promise<void> {
  let keeping: Promise<void> | null = null;
  let waiting: TurnRecord | null = null;
  return (turn: TurnRecord): Promise<void> => {
    if (!keepTurn) return Promise.resolve();
    waiting = turn;
    if (!keeping) {
      keeping = (async () => {
        while (waiting) {
          const next = waiting;
          waiting = null;
          await keepTurn(next).catch((failure) => console.warn('[browser-turn] could not keep the turn in the history:', failure));
        }
        keeping = null;
      })();
    }
    return keeping;
  };
}

/** What a round's tool calls run in: the turn, its step, what it holds so far, and how it is kept as it runs. */
interface ToolRound {
  input: BrowserTurnInput;
  step: number;
  events: RawEvent[];
  current: ChatMessage[];
  keepRunning: () => Promise<void>;
}

/**
 * Runs a round's tool calls one after another, each painted running and then finished in the chat's feed, its
 * call and result kept in the turn and its result told to the model; answers the paths they changed and the
 * last result (which a build check adds to).
 */
async function runToolCalls(
  calls: (ToolCallDelta & { truncated?: boolean })[],
  { input, step, events, current, keepRunning }: ToolRound,
): Promise<{ changedThisRound: string[]; lastResult: { event: RawEvent; message: ChatMessage } | null }> {
  const { chatId, turnId, signal } = input;
  const changedThisRound: string[] = [];
  let lastResult: { event: RawEvent; message: ChatMessage } | null = null;
  for (const entry of calls) {
    const callId = entry.id || `${turnId}-${step}-${entry.index}`;
    const itemId = turnScopedId(turnId, callId);
    const args = parsedArguments(entry.arguments);
    const createdAt = nowText();
    events.push({ id: `${itemId}:call`, type: 'tool_call', toolCallId: callId, name: entry.name, args, createdAt });
    // Kept before it runs; a call that waits for the user (an edit to approve, a question) is kept before they see
    // it, so that it stays in the turn over a reload.
    const kept = keepRunning();
    if (WAITS_FOR_USER.has(entry.name) && !(entry.name !== 'user_ask_question' && input.autoApprove())) await kept;
    upsertThreadFeedItem(chatId, { id: itemId, type: 'tool', role: 'assistant', name: entry.name, args, status: 'running', createdAt, metadata: { wakeIndex: step } }, { turnId });
    const outcome = await runAgentTool(
      { id: itemId, name: entry.name, arguments: entry.arguments },
      { chatId, turnId, signal, workspace: input.workspace, autoApprove: input.autoApprove() },
    );
    upsertThreadFeedItem(chatId, finishedToolItem(itemId, entry.name, outcome, step), { turnId });
    // A file write saved from arguments a cut stream left unfinished tells the model it was cut.
    if (entry.truncated) outcome.result = `${outcome.result}\n\n${TRUNCATION_NOTE}`;
    const resultEvent: RawEvent = { id: `${itemId}:result`, type: 'tool_result', toolCallId: callId, name: entry.name, status: outcome.status, result: outcome.result, createdAt: nowText() };
    if (outcome.observation) resultEvent.observation = outcome.observation;
    if (outcome.status === 'error' && outcome.error) resultEvent.error = outcome.error;
    const marks = outcomeMarks(entry.name, outcome);
    if (Object.keys(marks).length > 0) resultEvent.metadata = marks;
    events.push(resultEvent);
    current.push({ role: 'tool', tool_call_id: callId, content: outcome.result });
    changedThisRound.push(...outcome.changedPaths);
    lastResult = { event: resultEvent, message: current[current.length - 1] };
  }
  return { changedThisRound, lastResult };
}

/**
 * A stopped turn's last events: a call the stop cut short (an approval never answered) gets its result, so the
 * next turn's conversation is whole, and the reply ends with the stop.
 */
function keepStop(events: RawEvent[], turnId: string, reply: string): void {
  for (const call of callsWithoutResult(events)) {
    events.push({ id: `${String(call.id)}:stopped`, type: 'tool_result', toolCallId: String(call.toolCallId ?? ''), name: String(call.name ?? ''), status: 'error', result: CALL_STOPPED, createdAt: nowText() });
  }
  events.push({ id: `${turnId}:stopped`, type: 'message', role: 'assistant', content: reply, createdAt: nowText() });
}

/**
 * One model call of the turn, tried again as its attempts allow: its reasoning streams into the chat's live slot,
 * and its reply so far goes to `onStreamed` as it grows.
 */
function callModel(
  call: NonNullable<BrowserTurnDeps['call']>,
  provider: ChatProvider,
  { chatId, turnId, signal }: BrowserTurnInput,
  { step, messages, tools, wait }: { step: number; messages: ChatMessage[]; tools: ChatCallOptions['tools']; wait: BrowserTurnDeps['wait'] },
  onStreamed: (streamed: string) => void,
): Promise<CallResult> {
  const reasoningId = `${turnId}:wake:${step}:reasoning`;
  return withAttempts(
    (attempt) => {
      let streamed = '';
      let reasoning = '';
      // A call tried again keeps saying so until its answer begins; a failed attempt's text goes.
      if (attempt.number === 1) clearLiveSlots(chatId, '', turnId);
      else for (const kind of ['assistant', 'reasoning'] as const) clearLiveSlots(chatId, kind, turnId);
      return call(provider, {
        messages,
        // The turn's last call offers no tools, as the desktop's turn does once its budget is spent: the
        // model answers in words instead of asking for calls that would never run.
        tools: step >= MAX_MODEL_CALLS ? [] : tools,
        sessionId: chatId,
        signal,
        onContent: (added) => {
          attempt.noteOutput();
          streamed += added;
          onStreamed(streamed);
        },
        onReasoning: (added) => {
          attempt.noteOutput();
          reasoning += added;
          setLiveSlot(chatId, { kind: 'reasoning', id: reasoningId, turnId, content: reasoning });
        },
        onToolCall: () => attempt.noteOutput(),
      });
    },
    {
      signal,
      wait,
      onRetry: (failure) => {
        console.warn('[browser-turn] provider call failed, trying again:', (failure as Error)?.message ?? failure);
        markProviderRetry(chatId, turnId);
      },
    },
  );
}

/** What the turn has gathered so far: its events, the tokens spent, the model that answered, the reply streaming or given. */
interface TurnProgress {
  events: RawEvent[];
  usage: { prompt: number; completion: number; total: number };
  model: string;
  reply: string;
}

type TurnOutcome = { status: 'turn_complete' | 'cancelled' | 'failed'; error: string; stopReason: string | null };

/** The turn's record as kept in the folder's history, made from its progress (`completedAt` null while it runs). */
function turnRecorder(input: BrowserTurnInput, progress: TurnProgress, startedAt: string) {
  const { turnId } = input;
  const record = (completedAt: string | null, extra: Record<string, unknown> = {}): TurnRecord => ({
    id: turnId,
    userMessage: input.images.length > 0 ? { content: input.text, images: input.images } : { content: input.text },
    rawEvents: progress.events.map((event) => ({ ...event })),
    startedAt,
    completedAt,
    tokenUsage: { ...progress.usage },
    toolCount: progress.events.filter((event) => event.type === 'tool_call').length,
    model: progress.model,
    metadata: extra,
  });
  /** The running turn as kept while a reply streams: what streamed so far stands as its text, so a reload keeps it. */
  const streamingRecord = (streamed: string) => {
    const turn = record(null, { status: 'running' });
    turn.rawEvents.push({ id: `${turnId}:streaming`, type: 'message', role: 'assistant', content: streamed, createdAt: nowText() });
    return turn;
  };
  return { record, streamingRecord };
}

type TurnRecorder = ReturnType<typeof turnRecorder> & { keep: (turn: TurnRecord) => Promise<void> };

/**
 * Keeps a streaming reply at most once a second, and what streamed last within a second once that second is
 * over: the other pages on the folder then show the reply as it stood when the model paused, not a second
 * before. Stopped when the model's answer is whole (the round's own record follows).
 */
function streamKeeper(keepStreamed: (streamed: string) => void): { streamed(text: string): void; stop(): void } {
  let keptAt = 0;
  let latest = '';
  let trailing: ReturnType<typeof setTimeout> | null = null;
  const keepNow = () => {
    trailing = null;
    keptAt = Date.now();
    keepStreamed(latest);
  };
  return {
    streamed(text) {
      latest = text;
      const wait = STREAM_KEEP_MS - (Date.now() - keptAt);
      if (wait <= 0) {
        if (trailing) clearTimeout(trailing);
        keepNow();
      } else if (!trailing) trailing = setTimeout(keepNow, wait);
    },
    stop() {
      if (trailing) clearTimeout(trailing);
      trailing = null;
    },
  };
}

/**
 * The turn's rounds: each asks the model (the earlier turns fitted to the context budget), streams its reply into
 * the chat's live slot, and runs the calls it asked for, until it answers without calls or the calls run out.
 */
async function runRounds(input: BrowserTurnInput, deps: BrowserTurnDeps, progress: TurnProgress, earlier: ChatMessage[][], kept: TurnRecorder, opening: Promise<void>): Promise<void> {
  const call = deps.call ?? chatCall;
  const { chatId, turnId, signal } = input;
  const { record, streamingRecord, keep } = kept;
  const { events, usage } = progress;
  const replyId = hostTurnContext({ threadId: chatId, turnId }).assistantLiveId;
  const provider = chatProviderFromSettings(input.settings);
  progress.model = provider.model;
  const system: ChatMessage = { role: 'system', content: systemPrompt(input.projectName, input.workspace !== null) };
  const tools = agentToolsFor(input.workspace);
  const current: ChatMessage[] = [{ role: 'user', content: userContent(input) }];
  const budget = input.settings.maxContextTokens ?? input.settings.modelContextLength ?? null;
  // Only a budget needs counts: the tokenizer loads for the first turn that has one, and every count waits for it.
  const counted = budget !== null && budget > 0;
  if (counted) await loadTokenizer();
  await opening;
  for (let step = 1; ; step += 1) {
    if (signal.aborted) throw Object.assign(new Error('The request was aborted.'), { name: 'AbortError' });
    const fixed = counted ? estimateTokens(JSON.stringify([system, ...current])) + estimateTokens(JSON.stringify(tools)) : 0;
    const history = fitToBudget(earlier, fixed, budget, estimateTokens).flat();
    const messages = [system, ...history, ...current];
    const keeper = streamKeeper((streamed) => void keep(streamingRecord(streamed)));
    const result = await callModel(call, provider, input, { step, messages, tools, wait: deps.wait }, (streamed) => {
      progress.reply = streamed;
      setLiveSlot(chatId, { kind: 'assistant', id: replyId, turnId, content: streamed });
      keeper.streamed(streamed);
    }).finally(() => keeper.stop());
    const spent = usageNumbers(result.usage);
    usage.prompt += spent.prompt;
    usage.completion += spent.completion;
    usage.total += spent.total;
    if (result.model) progress.model = result.model;
    clearLiveSlots(chatId, '', turnId);
    progress.reply = '';
    // A file write whose arguments a cut stream left unfinished runs with them closed, as the desktop's does.
    const calls = result.toolCalls.filter((entry) => entry.name).map(runnableCall);
    if (result.content) events.push({ id: `${turnId}:text:${step}`, type: 'message', role: 'assistant', content: result.content, createdAt: nowText() });
    if (calls.length === 0 || step >= MAX_MODEL_CALLS) {
      progress.reply = result.content;
      break;
    }
    if (result.content) {
      upsertThreadFeedItem(chatId, { id: `${turnId}:text:${step}`, type: 'text', role: 'assistant', content: result.content, createdAt: nowText(), metadata: { feedLane: 'durable', model: progress.model } }, { turnId });
    }
    void keep(record(null, { status: 'running' }));
    current.push({
      role: 'assistant',
      content: result.content,
      // Arguments a cut stream left unfinished are restated as the object they were read as (closed, or none), so the
      // next request carries valid JSON; the call's result says they were not whole.
      tool_calls: calls.map((entry) => ({ id: entry.id || `${turnId}-${step}-${entry.index}`, type: 'function', function: { name: entry.name, arguments: wholeArguments(entry.arguments) } })),
    });
    const { changedThisRound, lastResult } = await runToolCalls(calls, {
      input,
      step,
      events,
      current,
      keepRunning: () => keep(record(null, { status: 'running' })),
    });
    void keep(record(null, { status: 'running' }));
    await checkBuild(input, changedThisRound, lastResult);
  }
}

/** After file changes, where real terminal tools exist, the project is built and the agent reads how it went. */
async function checkBuild(input: BrowserTurnInput, changedThisRound: string[], lastResult: Awaited<ReturnType<typeof runToolCalls>>['lastResult']): Promise<void> {
  if (changedThisRound.length === 0 || !input.workspace?.buildCheck || !lastResult) return;
  const check = await input.workspace.buildCheck([...new Set(changedThisRound)], input.signal);
  if (input.signal.aborted) throw new DOMException('Aborted', 'AbortError');
  if (check) {
    lastResult.event.result = `${lastResult.event.result ?? ''}\n\n${check}`;
    lastResult.message.content = `${String(lastResult.message.content ?? '')}\n\n${check}`;
  }
}

/** How a failed or stopped turn ends: a stop closes its unanswered calls and says so; a failure keeps the reply it cut short. */
function endedBy(failure: unknown, input: BrowserTurnInput, progress: TurnProgress): TurnOutcome {
  const { turnId, signal } = input;
  if (signal.aborted || isAbort(failure)) {
    progress.reply = progress.reply ? `${progress.reply}\n\n${STOPPED_TEXT}` : STOPPED_TEXT;
    keepStop(progress.events, turnId, progress.reply);
    return { status: 'cancelled', error: '', stopReason: stopReasonOf(signal) };
  }
  const error = (failure as Error)?.message || String(failure);
  // The reply the failure cut short stays as far as it came: in the chat, over a reload, and in what the next turn
  // sends, marked as cut so the model does not take it for a whole answer.
  if (progress.reply.trim()) progress.events.push({ id: `${turnId}:cut`, type: 'message', role: 'assistant', content: progress.reply, createdAt: nowText(), metadata: { cutShort: true } });
  return { status: 'failed', error, stopReason: null };
}

/** The turn's end: its reply last in the chat, the finished turn kept, then the turn sealed and joined to the thread. */
async function sealTurn(input: BrowserTurnInput, progress: TurnProgress, outcome: TurnOutcome, kept: TurnRecorder): Promise<void> {
  const { chatId, turnId } = input;
  const { status, error, stopReason } = outcome;
  const { reply, model, usage } = progress;
  const context = hostTurnContext({ threadId: chatId, turnId });
  if (reply.trim()) {
    moveThreadFeedItemToEnd(chatId, context.assistantLiveId);
    commitReplyText(context, reply, model);
  }
  const completedAt = nowText();
  const turn = kept.record(completedAt, status === 'turn_complete' ? {} : { status, ...(error ? { error } : {}), ...(stopReason ? { stopReason } : {}) });
  // The finished turn is in the folder's history before the page shows it finished: a reload the moment it
  // shows done finds it whole, not cut short with its answer lost.
  await kept.keep(turn);
  const seal: BrowserTurnSeal = {
    edition: 'browser',
    threadId: chatId,
    turnId,
    status,
    assistantText: reply,
    error,
    stopReason,
    model,
    usage: { prompt_tokens: usage.prompt, completion_tokens: usage.completion, total_tokens: usage.total, cached_tokens: 0 },
  };
  await sealHostTurn(seal);
  // The thread store joins the turn only while it shows the turn's folder; the folder's history keeps it either way.
  if (input.sameFolder?.() ?? true) setThreadState((state) => withSealedTurn(state, chatId, turn, completedAt), { immediate: true });
}

export async function runBrowserTurn(input: BrowserTurnInput, deps: BrowserTurnDeps = {}): Promise<'turn_complete' | 'cancelled' | 'failed'> {
  const { chatId, turnId } = input;
  const startedAt = nowText();
  const events: RawEvent[] = [{ id: `${turnId}:user`, type: 'message', role: 'user', content: input.text, createdAt: startedAt }];
  if (input.images.length > 0) events[0].images = input.images;
  const progress: TurnProgress = { events, usage: { prompt: 0, completion: 0, total: 0 }, model: input.settings.model, reply: '' };

  // The stored conversation, before this turn joins it.
  const stored = getThreadState().threads.find((thread) => thread.id === chatId) ?? (getThreadState().activeThread?.id === chatId ? getThreadState().activeThread : null);
  const earlier = conversationOf((stored?.turns ?? []).filter((turn) => turn.id !== turnId));
  openHostTurn({ threadId: chatId, turnId, text: input.text, images: input.images.length > 0 ? input.images : null, llm: { model: progress.model } });

  const kept: TurnRecorder = { ...turnRecorder(input, progress, startedAt), keep: serialKeeper(input.keep) };
  // The user's message is in the folder's history before the model is asked, so a reload at any time keeps it.
  const opening = kept.keep(kept.record(null, { status: 'running' }));

  let outcome: TurnOutcome = { status: 'turn_complete', error: '', stopReason: null };
  try {
    await runRounds(input, deps, progress, earlier, kept, opening);
  } catch (failure) {
    outcome = endedBy(failure, input, progress);
  }
  await sealTurn(input, progress, outcome, kept);
  return outcome.status;
}
