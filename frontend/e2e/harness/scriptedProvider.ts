// A scripted OpenAI-compatible provider on 127.0.0.1 for the end-to-end
// tests: it streams chat completions as a model answers (text, reasoning and
// tool calls in `data:` lines ending in `data: [DONE]`), one queued script per
// turn request, and answers the turn's side calls (titles, summaries) with a
// short completion. It lists its models at /v1/models. A chooser may answer a
// request first (the roles of a Roduzazed job, see jobScripts.ts). Like a local
// model server set up for the browser it allows calls from a page (CORS);
// `{ cors: false }` (or `setCors(false)`) makes it answer as LM Studio and Ollama do by default, with
// no CORS headers, so that a page's own call of it fails and only the core's
// calls get through (it counts the preflights it was sent).
import { createServer, type IncomingMessage, type Server, type ServerResponse } from 'node:http';

export type Step =
  | { text: string }
  | { reasoning: string }
  | { toolCall: { index: number; id?: string; name?: string; arguments?: string } }
  | { finish: string }
  | { usage: Record<string, number> }
  | { pause: number }
  /** Waits until the test releases the gate of this name. */
  | { gate: string }
  /** Streams this text piece every `everyMs` until the request is closed. */
  | { forever: { text: string; everyMs: number } }
  /** Sends nothing more until the caller closes the request (a turn that is stopped). */
  | { stall: true }
  /**
   * The stream ends here, before the model finished: the body ends without `[DONE]` ("end"), or the connection is
   * reset ("reset"; put a gate before it to be sure the caller has what was sent before).
   */
  | { cut: 'end' | 'reset' };

export interface ChatRequest {
  body: Record<string, any>;
  turn: boolean;
  /** The role the chooser gave the request ("" when it left it to the queue). */
  role: string;
}

/** A whole answer: a JSON completion, or an HTTP failure with its JSON body. */
export type WholeReply = { json: Record<string, unknown> } | { httpError: { status: number; body: Record<string, unknown> } };

/** What a chooser answers: a stream of steps or a whole reply. */
export type Answer = Step[] | WholeReply;

/** Picks the answer of a request, or leaves it to the turn queue and the side answers (undefined). */
export type Chooser = (request: ChatRequest) => { role: string; answer: Answer | Promise<Answer> } | undefined;

export interface ScriptedProvider {
  /** The base address of the OpenAI-compatible endpoint ("…/v1"). */
  baseUrl: string;
  chatUrl: string;
  requests: ChatRequest[];
  /** Queues the next turn reply. */
  enqueue(steps: Step[]): void;
  release(gate: string): void;
  /** The closed connections of streams that were still sending (a stop closes them). */
  abandoned(): number;
  /** While on, the turn's side calls get no answer until their connection closes (a long tool call). */
  holdSideCalls(on: boolean): void;
  /** The side calls that were held and then closed by the caller. */
  releasedSideCalls(): number;
  /** Answers requests before the queue does (null: only the queue and the side answers). */
  setChooser(chooser: Chooser | null): void;
  /** From now on allows calls from other origins, or no longer does. */
  setCors(on: boolean): void;
  /** The CORS preflights (OPTIONS requests) a page sent it. */
  preflights(): number;
  close(): Promise<void>;
}

/** The text the model was handed as the result of the call `id`, in the first request that carries it ('' for none). */
export function toolResultTold(provider: ScriptedProvider, id: string): string {
  for (const request of provider.requests) {
    const told = (request.body.messages as { role: string; tool_call_id?: string; content?: unknown }[]).find((message) => message.role === 'tool' && message.tool_call_id === id);
    if (told) return typeof told.content === 'string' ? told.content : JSON.stringify(told.content);
  }
  return '';
}

const delay = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/** A reply of text only: the text streamed in pieces, then stop. */
export function textReply(text: string, options: { pieces?: number; pauseMs?: number; model?: string } = {}): Step[] {
  const pieces = options.pieces ?? 8;
  const size = Math.max(1, Math.ceil(text.length / pieces));
  const steps: Step[] = [];
  for (let i = 0; i < text.length; i += size) {
    steps.push({ text: text.slice(i, i + size) });
    if (options.pauseMs) steps.push({ pause: options.pauseMs });
  }
  steps.push({ finish: 'stop' }, { usage: { prompt_tokens: 1200, completion_tokens: 80, total_tokens: 1280 } });
  return steps;
}

/** A whole (not streamed) completion with this message. */
export function wholeCompletion(message: Record<string, unknown>, finish: string, model = 'scripted-coder'): WholeReply {
  return {
    json: {
      id: 'chatcmpl-whole',
      object: 'chat.completion',
      created: Math.floor(Date.now() / 1000),
      model,
      choices: [{ index: 0, message: { role: 'assistant', ...message }, finish_reason: finish }],
      usage: { prompt_tokens: 100, completion_tokens: 5, total_tokens: 105 },
    },
  };
}

/** A reply that calls tools (arguments streamed in two pieces each), with an optional lead text. */
export function toolCallsReply(calls: { id: string; name: string; args: Record<string, unknown> }[], lead = ''): Step[] {
  const steps: Step[] = [];
  if (lead) steps.push({ text: lead });
  calls.forEach((call, index) => {
    const json = JSON.stringify(call.args);
    const half = Math.ceil(json.length / 2);
    steps.push({ toolCall: { index, id: call.id, name: call.name, arguments: json.slice(0, half) } });
    steps.push({ toolCall: { index, arguments: json.slice(half) } });
  });
  steps.push({ finish: 'tool_calls' }, { usage: { prompt_tokens: 1500, completion_tokens: 60, total_tokens: 1560 } });
  return steps;
}

function chunk(model: string, choice: Record<string, unknown> | null, usage?: Record<string, number>): string {
  const value: Record<string, unknown> = { id: 'chatcmpl-e2e', object: 'chat.completion.chunk', created: Math.floor(Date.now() / 1000), model, choices: choice ? [choice] : [] };
  if (usage) value.usage = usage;
  return `data: ${JSON.stringify(value)}\n\n`;
}

function readBody(request: IncomingMessage): Promise<string> {
  return new Promise((resolve, reject) => {
    let data = '';
    request.setEncoding('utf8');
    request.on('data', (piece) => (data += piece));
    request.on('end', () => resolve(data));
    request.on('error', reject);
  });
}

export interface ProviderOptions {
  /** Whether pages may call it (CORS headers); true by default. */
  cors?: boolean;
}

export async function startScriptedProvider(models: string[] = ['scripted-coder'], options: ProviderOptions = {}): Promise<ScriptedProvider> {
  let cors = options.cors !== false;
  const queue: Step[][] = [];
  const requests: ChatRequest[] = [];
  const gates = new Map<string, { released: boolean; waiters: (() => void)[] }>();
  let abandoned = 0;
  let holding = false;
  let heldClosed = 0;
  let chooser: Chooser | null = null;
  let preflights = 0;
  const gate = (name: string) => {
    let entry = gates.get(name);
    if (!entry) {
      entry = { released: false, waiters: [] };
      gates.set(name, entry);
    }
    return entry;
  };

  async function stream(response: ServerResponse, steps: Step[], model: string, closed: () => boolean): Promise<void> {
    response.writeHead(200, { 'content-type': 'text/event-stream', 'cache-control': 'no-cache' });
    response.write(chunk(model, { index: 0, delta: { role: 'assistant', content: '' }, finish_reason: null }));
    for (const step of steps) {
      if (closed()) return;
      if ('text' in step) response.write(chunk(model, { index: 0, delta: { content: step.text }, finish_reason: null }));
      else if ('reasoning' in step) response.write(chunk(model, { index: 0, delta: { reasoning: step.reasoning }, finish_reason: null }));
      else if ('toolCall' in step) {
        const call: Record<string, unknown> = { index: step.toolCall.index, type: 'function', function: {} };
        if (step.toolCall.id) call.id = step.toolCall.id;
        const fn = call.function as Record<string, unknown>;
        if (step.toolCall.name) fn.name = step.toolCall.name;
        if (step.toolCall.arguments) fn.arguments = step.toolCall.arguments;
        response.write(chunk(model, { index: 0, delta: { tool_calls: [call] }, finish_reason: null }));
      } else if ('finish' in step) response.write(chunk(model, { index: 0, delta: {}, finish_reason: step.finish }));
      else if ('usage' in step) response.write(chunk(model, null, step.usage));
      else if ('pause' in step) await delay(step.pause);
      else if ('gate' in step) {
        const entry = gate(step.gate);
        if (!entry.released) await new Promise<void>((resolve) => entry.waiters.push(resolve));
      } else if ('stall' in step) {
        if (!closed()) await new Promise<void>((resolve) => response.once('close', () => resolve()));
        abandoned += 1;
        return;
      } else if ('cut' in step) {
        if (step.cut === 'end') response.end();
        // The connection is reset: the chunked body never ended.
        else response.socket?.resetAndDestroy();
        return;
      } else if ('forever' in step) {
        while (!closed()) {
          response.write(chunk(model, { index: 0, delta: { content: step.forever.text }, finish_reason: null }));
          await delay(step.forever.everyMs);
        }
        abandoned += 1;
        return;
      }
    }
    if (closed()) return;
    response.write('data: [DONE]\n\n');
    response.end();
  }

  const server: Server = createServer(async (request, response) => {
    const url = request.url ?? '';
    // A page (the browser edition's) calls the endpoint itself, as it would a local model server.
    if (cors) response.setHeader('access-control-allow-origin', '*');
    if (request.method === 'OPTIONS') {
      preflights += 1;
      response.writeHead(
        204,
        cors
          ? {
              'access-control-allow-methods': 'GET, POST, OPTIONS',
              'access-control-allow-headers': String(request.headers['access-control-request-headers'] ?? 'authorization, content-type'),
              'access-control-max-age': '600',
            }
          : {},
      );
      response.end();
      return;
    }
    if (request.method === 'GET' && /\/models$/.test(url)) {
      response.writeHead(200, { 'content-type': 'application/json' });
      response.end(JSON.stringify({ object: 'list', data: models.map((id) => ({ id, object: 'model', owned_by: 'local', context_length: 65536 })) }));
      return;
    }
    if (request.method !== 'POST' || !/\/chat\/completions$/.test(url)) {
      response.writeHead(404, { 'content-type': 'application/json' });
      response.end(JSON.stringify({ error: { message: 'not found' } }));
      return;
    }
    let body: Record<string, any> = {};
    try {
      body = JSON.parse(await readBody(request));
    } catch {
      body = {};
    }
    const forced = body.tool_choice && typeof body.tool_choice === 'object';
    const turn = body.stream === true && Array.isArray(body.tools) && body.tools.length > 0 && !forced;
    const record: ChatRequest = { body, turn, role: '' };
    const chosen = chooser?.(record);
    if (chosen) record.role = chosen.role;
    requests.push(record);
    const model = typeof body.model === 'string' && body.model ? body.model : models[0];
    let closed = false;
    response.on('close', () => (closed = true));
    if (chosen) {
      const answer = await chosen.answer;
      if (Array.isArray(answer)) await stream(response, answer, model, () => closed);
      else if ('json' in answer) {
        response.writeHead(200, { 'content-type': 'application/json' });
        response.end(JSON.stringify(answer.json));
      } else {
        response.writeHead(answer.httpError.status, { 'content-type': 'application/json' });
        response.end(JSON.stringify(answer.httpError.body));
      }
      return;
    }
    if (turn) {
      const steps = queue.shift() ?? textReply('No more scripted replies.');
      await stream(response, steps, model, () => closed);
      return;
    }
    // A side call of the turn: a short answer, streamed or whole as asked (or none while held).
    if (holding) {
      await new Promise<void>((resolve) => response.on('close', () => resolve()));
      heldClosed += 1;
      return;
    }
    if (body.stream === true) {
      await stream(response, textReply('Noted.', { pieces: 1 }), model, () => closed);
      return;
    }
    const message: Record<string, unknown> = { role: 'assistant', content: 'Chat about the project' };
    if (forced) {
      const name = body.tool_choice?.function?.name ?? 'answer';
      message.content = null;
      message.tool_calls = [{ id: 'call_side', type: 'function', function: { name, arguments: '{}' } }];
    }
    response.writeHead(200, { 'content-type': 'application/json' });
    response.end(
      JSON.stringify({
        id: 'chatcmpl-side',
        object: 'chat.completion',
        created: Math.floor(Date.now() / 1000),
        model,
        choices: [{ index: 0, message, finish_reason: forced ? 'tool_calls' : 'stop' }],
        usage: { prompt_tokens: 100, completion_tokens: 5, total_tokens: 105 },
      }),
    );
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const address = server.address();
  const port = typeof address === 'object' && address ? address.port : 0;
  return {
    baseUrl: `http://127.0.0.1:${port}/v1`,
    chatUrl: `http://127.0.0.1:${port}/v1/chat/completions`,
    requests,
    enqueue: (steps) => queue.push(steps),
    release(name) {
      const entry = gate(name);
      entry.released = true;
      for (const waiter of entry.waiters.splice(0)) waiter();
    },
    abandoned: () => abandoned,
    holdSideCalls: (on) => {
      holding = on;
    },
    releasedSideCalls: () => heldClosed,
    setChooser: (next) => {
      chooser = next;
    },
    setCors: (on) => {
      cors = on;
    },
    preflights: () => preflights,
    close: () =>
      new Promise((resolve) => {
        server.closeAllConnections?.();
        server.close(() => resolve());
      }),
  };
}
