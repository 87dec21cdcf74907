// One streamed chat completion from the page: sending, the start and idle time-outs, reading the
// server-sent events into a result, and the providers' error forms. Inside the desktop shell the
// core makes the call instead (coreChatCall.ts).
import { isDesktopShell } from '../../core/bridge';
import { isHouseEndpoint } from '../providerRecord';
import { openRouterBase, siteAddress } from '../openRouter';
import { isFetchRefusal, unreachableReason } from '../unreachable';
import type { CallResult, ChatCallOptions, ToolCallDelta } from './chatCall';
import type { ChatProvider } from './chatProvider';
import { coreChatCall } from './coreChatCall';
import { failure, isAbort, type CallFailure } from './errors';
import { mergeOverlap } from './overlapMerge';
import { openAiCompatibleBody, openRouterBody } from './requestBody';

export type { CallResult, ChatCallOptions, ToolCallDelta } from './chatCall';

export const DEFAULT_START_TIMEOUT_MS = 20000;
export const LOCAL_START_TIMEOUT_MS = 60000;
export const HOUSE_START_TIMEOUT_MS = 25000;
export const IDLE_TIMEOUT_MS = 30000;

const LOCAL_HOSTS = new Set(['localhost', '127.0.0.1', '0.0.0.0', '::1']);

/** The host of an address: after the scheme, before the first "/", without user info, port and brackets. */
export function hostOf(address: string): string {
  let rest = address.trim().replace(/^[a-z][a-z0-9+.-]*:\/\//i, '');
  rest = rest.split('/')[0];
  const at = rest.lastIndexOf('@');
  if (at >= 0) rest = rest.slice(at + 1);
  if (rest.startsWith('[')) {
    const end = rest.indexOf(']');
    return (end >= 0 ? rest.slice(1, end) : rest.slice(1)).toLowerCase();
  }
  return rest.split(':')[0].toLowerCase();
}

export function startTimeoutFor(provider: ChatProvider, given?: number): number {
  const fallback = typeof given === 'number' && given > 0 ? given : DEFAULT_START_TIMEOUT_MS;
  if (provider.provider !== 'openai_compatible') return fallback;
  if (LOCAL_HOSTS.has(hostOf(provider.endpoint))) return LOCAL_START_TIMEOUT_MS;
  if (isHouseEndpoint(provider.endpoint)) return HOUSE_START_TIMEOUT_MS;
  return fallback;
}

const labelOf = (provider: ChatProvider) => (provider.provider === 'openrouter' ? 'OpenRouter' : 'OpenAI-compatible endpoint');
const text = (value: unknown) => (typeof value === 'string' ? value.trim() : '');

/** The answer's HTTP status, which says whose failure it was, and the provider's own code when it names another. */
function statusParts(status: number, code: unknown): string[] {
  const parts = [`status ${status}`];
  if (code !== undefined && code !== null && String(code) !== String(status)) parts.push(`code ${typeof code === 'string' ? code : JSON.stringify(code)}`);
  return parts;
}

/** The error of a non-success answer, in the provider's form. */
export function httpFailure(provider: ChatProvider['provider'], status: number, answer: any): CallFailure {
  const error = answer && typeof answer === 'object' ? answer.error : undefined;
  if (provider === 'openrouter') {
    if (status === 402) {
      return failure('vantor.credits_required:OpenRouter', { status, provider: 'openrouter', userMessage: 'OpenRouter refused this call. The account has no remaining balance.', providerPayload: answer });
    }
    if (status === 404) {
      return failure('vantor.no_endpoints:OpenRouter', { status, provider: 'openrouter', userMessage: 'OpenRouter had no host that could serve this request.', providerPayload: answer });
    }
    const first = text(error?.message) || text(answer?.message) || `OpenRouter request failed with ${status}`;
    const parts = [first, ...statusParts(status, error?.code)];
    const metadata = error?.metadata;
    if (metadata?.provider_name) parts.push(`provider ${metadata.provider_name}`);
    if (metadata?.raw !== undefined) parts.push(`raw ${typeof metadata.raw === 'string' ? metadata.raw : JSON.stringify(metadata.raw)}`);
    const retryAfter = error?.retry_after ?? metadata?.retry_after ?? answer?.retry_after;
    if (retryAfter !== undefined) parts.push(`retry_after ${retryAfter}s`);
    if (error?.details !== undefined) parts.push(`details ${JSON.stringify(error.details)}`);
    if (!metadata && error?.details === undefined && answer !== undefined && answer !== null) parts.push(`payload ${JSON.stringify(answer)}`);
    return failure(parts.join('; '), {
      status,
      provider: 'openrouter',
      providerCode: error?.code,
      providerName: metadata?.provider_name,
      userMessage: first,
      providerPayload: answer,
    });
  }
  if (status === 402) {
    return failure('vantor.credits_required:OpenAI-compatible endpoint', { status, provider: 'openai_compatible', userMessage: 'The endpoint refused this call. The account has no remaining balance.' });
  }
  if (status === 404) {
    return failure('vantor.no_endpoints:OpenAI-compatible endpoint', { status, provider: 'openai_compatible', userMessage: 'The endpoint had no host that could serve this request.' });
  }
  const own = text(error?.message) || text(answer?.message);
  const parts = [own || `Endpoint request failed with ${status}`, ...statusParts(status, error?.code ?? error?.type)];
  if (!own && answer !== undefined && answer !== null) parts.push(`payload ${JSON.stringify(answer)}`);
  return failure(parts.join('; '), { status });
}

function abortFailure(partial: CallResult): CallFailure {
  return failure('The request was aborted.', { name: 'AbortError', partial });
}

/** Merges reasoning detail entries by id, else index and type, else into the last entry of the type. */
function mergeDetails(list: Record<string, unknown>[], incoming: unknown[]): string[] {
  const texts: string[] = [];
  for (const raw of incoming) {
    if (!raw || typeof raw !== 'object') continue;
    const entry = raw as Record<string, unknown>;
    let target: Record<string, unknown> | undefined;
    if (entry.id !== undefined) target = list.find((d) => d.id === entry.id);
    else if (entry.index !== undefined) target = list.find((d) => d.index === entry.index && d.type === entry.type);
    else target = [...list].reverse().find((d) => d.type === entry.type);
    if (!target) {
      target = { ...entry };
      list.push(target);
      for (const field of ['text', 'summary'] as const) if (typeof entry[field] === 'string' && entry[field]) texts.push(entry[field] as string);
      continue;
    }
    for (const field of ['text', 'summary'] as const) {
      if (typeof entry[field] !== 'string') continue;
      const merged = mergeOverlap(typeof target[field] === 'string' ? (target[field] as string) : '', entry[field] as string);
      target[field] = merged.text;
      if (merged.added) texts.push(merged.added);
    }
    for (const field of ['signature', 'data', 'encrypted_content', 'encrypted']) if (entry[field] !== undefined) target[field] = entry[field];
  }
  return texts;
}

/** Reads one chunk, failing with `onTimeout` when none arrives within `ms`. */
function readWithin<T>(reader: ReadableStreamDefaultReader<T>, ms: number, onTimeout: () => CallFailure, signal?: AbortSignal) {
  return new Promise<ReadableStreamReadResult<T>>((resolve, reject) => {
    const timer = setTimeout(() => reject(onTimeout()), Math.max(0, ms));
    const onAbort = () => reject(Object.assign(new Error('aborted'), { name: 'AbortError' }));
    signal?.addEventListener('abort', onAbort, { once: true });
    reader.read().then(
      (value) => {
        clearTimeout(timer);
        signal?.removeEventListener('abort', onAbort);
        resolve(value);
      },
      (reason) => {
        clearTimeout(timer);
        signal?.removeEventListener('abort', onAbort);
        reject(reason);
      },
    );
  });
}

/** Where a call goes, with its headers and body: OpenRouter's chat completions, or the endpoint's. */
function chatRequestOf(provider: ChatProvider, options: ChatCallOptions): { url: string; headers: Record<string, string>; body: Record<string, unknown> } {
  let url: string;
  let headers: Record<string, string>;
  let body: Record<string, unknown>;
  if (provider.provider === 'openrouter') {
    if (!text(provider.apiKey)) throw failure('Paste an OpenRouter key before sending.');
    url = `${openRouterBase()}/api/v1/chat/completions`;
    headers = {
      Authorization: `Bearer ${provider.apiKey.trim()}`,
      'Content-Type': 'application/json',
      'HTTP-Referer': siteAddress(),
      'X-OpenRouter-Title': 'Quorvex',
      'X-Title': 'Quorvex',
    };
    body = openRouterBody(provider.model, {
      ...options,
      performanceMode: options.performanceMode ?? provider.performanceMode,
      webSearch: options.webSearch ?? provider.webSearch,
    });
  } else {
    if (!text(provider.endpoint)) throw failure('Paste an OpenAI-compatible chat completions endpoint before sending.');
    if (!text(provider.model)) throw failure('Choose a model for this endpoint before sending.');
    url = provider.endpoint;
    headers = { 'Content-Type': 'application/json' };
    if (text(provider.apiKey)) headers.Authorization = `Bearer ${provider.apiKey.trim()}`;
    body = openAiCompatibleBody(provider.model, options);
  }
  return { url, headers, body };
}

/** A reply with nothing in it yet, from the model asked. */
function emptyResult(model: string): CallResult {
  return {
    role: 'assistant',
    content: '',
    reasoning: '',
    reasoning_details: [],
    toolCalls: [],
    usage: undefined,
    model,
    finishReason: null,
    streamProtocolErrors: [],
  };
}

/** Adds a delta's tool call pieces to the calls by index, telling each grown call. */
function mergeToolCalls(toolCalls: Map<number, ToolCallDelta>, pieces: any[], onToolCall: ChatCallOptions['onToolCall']): void {
  for (const raw of pieces) {
    const index = typeof raw?.index === 'number' ? raw.index : toolCalls.size;
    const call = toolCalls.get(index) ?? { index, id: '', name: '', arguments: '' };
    if (!call.id && raw?.id) call.id = String(raw.id);
    if (!call.name && raw?.function?.name) call.name = String(raw.function.name);
    if (typeof raw?.function?.arguments === 'string') call.arguments += raw.function.arguments;
    toolCalls.set(index, call);
    onToolCall?.({ ...call });
  }
}

/** What one streamed call has gathered so far, with how its events are read. */
interface StreamState {
  readonly provider: ChatProvider;
  readonly options: ChatCallOptions;
  readonly result: CallResult;
  readonly toolCalls: Map<number, ToolCallDelta>;
  readonly invalidCode: string;
  /** Whether the model sent anything yet (reasoning, content or a tool call). */
  started: boolean;
  /** Tool-call entries received over the whole stream. */
  toolDeltas: number;
}

/** The finish reasons that say the model ended its text itself. */
const FINISHED_TEXT = new Set(['stop', 'length', 'end_turn']);

/**
 * Whether what arrived stands as the reply of a stream that ended without `[DONE]`: a tool call with a name or
 * arguments, or text the model said it finished. Text without a finish reason was cut off in the middle.
 */
export function usableWithoutEnd(result: CallResult): boolean {
  if (result.toolCalls.some((call) => call.name.trim() !== '' || call.arguments.trim() !== '')) return true;
  return result.content.trim() !== '' && FINISHED_TEXT.has(String(result.finishReason ?? ''));
}

/** The failure of a stream that ended short, in the core's words, with what arrived of it. */
function truncatedStream(state: StreamState, label: string): CallFailure {
  const { result } = state;
  const finish = typeof result.finishReason === 'string' && result.finishReason ? result.finishReason : '(none)';
  return failure(`vantor.stream_truncated:content_chars=${[...result.content].length};tool_deltas=${state.toolDeltas};finish=${finish}`, {
    name: 'ProviderStreamTruncated',
    code: 'PROVIDER_STREAM_TRUNCATED',
    status: 502,
    retryable: true,
    responseStarted: state.started,
    userMessage: `${label} ended its reply before it was finished.`,
    partial: { ...result, toolCalls: [...result.toolCalls] },
  });
}

/**
 * The response to the request, its headers in within the start time: a refused fetch says why the server
 * cannot be reached, an answer that is not ok is its HTTP failure.
 */
async function openResponse(
  request: { url: string; headers: Record<string, string>; body: Record<string, unknown> },
  controller: AbortController,
  startMs: number,
  startTimeout: () => CallFailure,
  { provider, options, result }: Pick<StreamState, 'provider' | 'options' | 'result'>,
): Promise<Response> {
  let response: Response;
  let headerTimer: ReturnType<typeof setTimeout> | undefined;
  try {
    response = await new Promise<Response>((resolve, reject) => {
      headerTimer = setTimeout(() => {
        controller.abort();
        reject(startTimeout());
      }, startMs);
      fetch(request.url, { method: 'POST', headers: request.headers, body: JSON.stringify(request.body), signal: controller.signal }).then(resolve, reject);
    });
  } catch (reason) {
    if (options.signal?.aborted) throw abortFailure(result);
    if ((reason as CallFailure)?.name === 'ModelResponseStartTimeout') throw reason;
    if (!isFetchRefusal(reason)) throw failure(reason instanceof Error ? reason.message : String(reason), { network: true });
    const why = await unreachableReason(request.url);
    // A server that answered without allowing this page refuses every try alike: the turn says so at once.
    if (why.kind === 'origin-not-allowed') throw failure(why.text, { network: false, retryable: false, code: 'ORIGIN_NOT_ALLOWED' });
    throw failure(why.text, { network: true });
  } finally {
    clearTimeout(headerTimer);
  }
  if (!response.ok) {
    const answer = await response.json().catch(() => undefined);
    throw httpFailure(provider.provider, response.status, answer);
  }
  return response;
}

/** One `data:` event of the stream into the result: an error event fails the call, deltas add to the reply. */
function applyStreamEvent(state: StreamState, data: string): void {
  const { provider, options, result } = state;
  let event: any;
  try {
    event = JSON.parse(data);
  } catch (error) {
    result.streamProtocolErrors.push({ code: state.invalidCode, rawData: data, message: error instanceof Error ? error.message : String(error) });
    return;
  }
  if (event?.error && typeof event.error === 'object') {
    const status = event.error.code ?? 'stream';
    const err = httpFailure(provider.provider, typeof status === 'number' ? status : 0, { error: { message: event.error.message || 'SSE error', ...event.error } });
    err.status = status;
    err.responseStarted = state.started;
    throw err;
  }
  if (event?.usage !== undefined) result.usage = event.usage;
  if (typeof event?.model === 'string' && event.model) result.model = event.model;
  const choice = Array.isArray(event?.choices) ? event.choices[0] : undefined;
  if (choice?.finish_reason !== undefined && choice.finish_reason !== null) result.finishReason = choice.finish_reason;
  const delta = choice?.delta;
  if (!delta || typeof delta !== 'object') return;

  let reasoningText: string | null = typeof delta.reasoning === 'string' ? delta.reasoning : typeof delta.reasoning_content === 'string' ? delta.reasoning_content : null;
  if (Array.isArray(delta.reasoning_details)) {
    const detailTexts = mergeDetails(result.reasoning_details, delta.reasoning_details);
    if (reasoningText === null) reasoningText = detailTexts.filter((t, i) => t !== detailTexts[i - 1]).join('');
  }
  if (reasoningText) {
    const merged = mergeOverlap(result.reasoning, reasoningText);
    result.reasoning = merged.text;
    if (merged.added) {
      state.started = true;
      options.onReasoning?.(merged.added);
    }
  }
  // A refusal is the model's answer in place of content: it is kept and shown as the reply.
  for (const piece of [delta.content, delta.refusal]) {
    if (typeof piece !== 'string' || !piece) continue;
    const merged = mergeOverlap(result.content, piece);
    result.content = merged.text;
    if (merged.added) {
      state.started = true;
      options.onContent?.(merged.added);
    }
  }
  if (Array.isArray(delta.tool_calls)) {
    if (delta.tool_calls.length > 0) state.started = true;
    state.toolDeltas += delta.tool_calls.length;
    mergeToolCalls(state.toolCalls, delta.tool_calls, options.onToolCall);
    result.toolCalls = [...state.toolCalls.values()].sort((a, b) => a.index - b.index);
  }
}

/**
 * The stream's events read to its end or `[DONE]`, each within its time: the first within what is left of
 * the start time, each later one within the idle time. Whether `[DONE]` came: a stream that ends without it
 * (the body ends, or the connection closes or breaks) holds no more than arrived before.
 */
async function readStream(
  state: StreamState,
  reader: ReadableStreamDefaultReader<Uint8Array>,
  timing: { deadline: number; idleMs: number; startTimeout: () => CallFailure; idleTimeout: () => CallFailure },
): Promise<boolean> {
  const decoder = new TextDecoder('utf-8');
  let buffered = '';
  let done = false;
  let ended = false;
  while (!done) {
    const wait = state.started ? timing.idleMs : timing.deadline - Date.now();
    let chunk: ReadableStreamReadResult<Uint8Array>;
    try {
      chunk = await readWithin(reader, wait, state.started ? timing.idleTimeout : timing.startTimeout, state.options.signal);
    } catch (error) {
      // A connection that breaks after the reply began ends the stream where it broke; the caller judges what arrived.
      if (isAbort(error) || (error as CallFailure)?.status !== undefined || !state.started) throw error;
      return false;
    }
    if (chunk.done) {
      buffered += decoder.decode();
      done = true;
    } else {
      buffered += decoder.decode(chunk.value, { stream: true });
    }
    const lines = buffered.split(/\r?\n/);
    buffered = done ? '' : lines.pop() ?? '';
    for (const rawLine of lines) {
      const line = rawLine.trim();
      if (!line.startsWith('data:')) continue;
      const data = line.slice(5).trim();
      if (data === '[DONE]') {
        done = true;
        ended = true;
        break;
      }
      if (!data) continue;
      try {
        applyStreamEvent(state, data);
      } catch (error) {
        if ((error as CallFailure).status !== undefined) throw error;
        throw failure(`Stream parsing error: ${error instanceof Error ? error.message : String(error)}`, { responseStarted: state.started });
      }
    }
  }
  return ended;
}

/** One model call from the page; inside the desktop shell the core makes it (coreChatCall.ts). */
export async function chatCall(provider: ChatProvider, options: ChatCallOptions): Promise<CallResult> {
  if (isDesktopShell()) return coreChatCall(provider, options);
  const label = labelOf(provider);
  const request = chatRequestOf(provider, options);

  const result = emptyResult(provider.model);
  const startMs = startTimeoutFor(provider, options.startTimeoutMs);
  const idleMs = options.idleTimeoutMs ?? IDLE_TIMEOUT_MS;
  const deadline = Date.now() + startMs;
  const startTimeout = () =>
    failure(`${label} did not start a response within ${Math.round(startMs / 1000)}s.`, { name: 'ModelResponseStartTimeout', code: 'MODEL_RESPONSE_START_TIMEOUT', status: 504 });
  const idleTimeout = () =>
    failure(`OpenRouter stream stalled after ${Math.round(idleMs / 1000)}s without data.`, { name: 'OpenRouterStreamIdleTimeout', status: 504, responseStarted: true });

  const controller = new AbortController();
  const abortFromCaller = () => controller.abort();
  if (options.signal?.aborted) throw abortFailure(result);
  options.signal?.addEventListener('abort', abortFromCaller, { once: true });
  let reader: ReadableStreamDefaultReader<Uint8Array> | null = null;
  try {
    const response = await openResponse(request, controller, startMs, startTimeout, { provider, options, result });
    if (!response.body) throw failure(`${label} returned an empty response.`, { name: 'ProviderEmptyResponse', code: 'PROVIDER_EMPTY_RESPONSE', retryable: true, status: 502 });
    reader = response.body.getReader();
    const state: StreamState = {
      provider,
      options,
      result,
      toolCalls: new Map<number, ToolCallDelta>(),
      invalidCode: provider.provider === 'openrouter' ? 'OPENROUTER_INVALID_SSE_EVENT' : 'OPENAI_COMPATIBLE_INVALID_SSE_EVENT',
      started: false,
      toolDeltas: 0,
    };
    const ended = await readStream(state, reader, { deadline, idleMs, startTimeout, idleTimeout });
    if (!result.content && result.toolCalls.length === 0 && result.streamProtocolErrors.length === 0) {
      throw failure(`${label} returned an empty response.`, { name: 'ProviderEmptyResponse', code: 'PROVIDER_EMPTY_RESPONSE', retryable: true, status: 502 });
    }
    if (!ended && !usableWithoutEnd(result)) throw truncatedStream(state, label);
    return result;
  } catch (error) {
    if (options.signal?.aborted || (isAbort(error) && options.signal?.aborted)) throw abortFailure(result);
    throw error;
  } finally {
    options.signal?.removeEventListener('abort', abortFromCaller);
    if (reader) reader.cancel().catch(() => {});
  }
}
