// The chat completions request bodies the page sends: message sanitising, the OpenRouter body with
// routing and model-family changes, and the plain OpenAI-compatible body.
import { canonicalModelId, openRouterRoutingPreferences, routingWithCoreweaveIgnored } from '../catalog';

export interface ChatMessage {
  role: string;
  content?: unknown;
  tool_call_id?: string;
  name?: string;
  tool_calls?: unknown[];
  toolCalls?: unknown[];
}

export interface BodyOptions {
  messages: ChatMessage[];
  sessionId?: string;
  tools?: unknown[];
  toolChoice?: unknown;
  responseFormat?: unknown;
  maxTokens?: number;
  performanceMode?: string;
  webSearch?: boolean;
  requireParameters?: boolean;
}

const contentText = (content: unknown) => (typeof content === 'string' ? content : content === undefined || content === null ? '' : JSON.stringify(content));

function toolCallsOf(message: ChatMessage): Record<string, unknown>[] {
  const raw = Array.isArray(message.tool_calls) ? message.tool_calls : Array.isArray(message.toolCalls) ? message.toolCalls : [];
  const out: Record<string, unknown>[] = [];
  for (const call of raw) {
    if (!call || typeof call !== 'object') continue;
    const c = call as Record<string, any>;
    const name = c.function?.name ?? c.name;
    if (!c.id || !name) continue;
    const args = c.function?.arguments ?? c.arguments ?? {};
    out.push({ id: c.id, type: c.type || 'function', function: { name, arguments: typeof args === 'string' ? args : JSON.stringify(args) } });
  }
  return out;
}

export function sanitizeMessages(messages: ChatMessage[]): Record<string, unknown>[] {
  const anyToolCalls = messages.some((m) => m.role === 'assistant' && toolCallsOf(m).length > 0);
  const out: Record<string, unknown>[] = [];
  for (const message of messages) {
    if (message.role === 'tool') {
      if (!anyToolCalls || !message.tool_call_id) continue;
      const tool: Record<string, unknown> = { role: 'tool', tool_call_id: message.tool_call_id, content: contentText(message.content) };
      if (message.name) tool.name = message.name;
      out.push(tool);
      continue;
    }
    if (message.role === 'assistant') {
      const calls = toolCallsOf(message);
      const content = message.content ?? '';
      if (!calls.length && (content === '' || content === null)) continue;
      out.push(calls.length ? { role: 'assistant', content, tool_calls: calls } : { role: 'assistant', content });
      continue;
    }
    out.push({ role: message.role, content: message.content });
  }
  return out;
}

const wholeTokens = (n: unknown) => (typeof n === 'number' && Number.isFinite(n) && n > 0 ? Math.floor(n) : undefined);

export function openRouterBody(model: string, options: BodyOptions): Record<string, unknown> {
  const id = canonicalModelId(model);
  const lower = id.toLowerCase();
  const body: Record<string, unknown> = {
    model: id,
    messages: sanitizeMessages(options.messages),
    session_id: options.sessionId,
    temperature: 0.3,
    stream: true,
    stream_options: { include_usage: true },
  };
  const maxTokens = wholeTokens(options.maxTokens);
  if (maxTokens) body.max_tokens = maxTokens;
  if (options.tools?.length) {
    body.tools = options.tools;
    if (options.toolChoice !== undefined) body.tool_choice = options.toolChoice;
    if ((lower.startsWith('google/') || lower.includes('gemini')) && lower.includes('gemini-3')) body.reasoning = { effort: 'minimal' };
  }
  if (options.responseFormat !== undefined) body.response_format = options.responseFormat;
  const requireParameters = options.responseFormat !== undefined && options.requireParameters !== false;
  body.provider = routingWithCoreweaveIgnored(openRouterRoutingPreferences(id, options.performanceMode, requireParameters));
  if (options.webSearch) body.plugins = [{ id: 'web' }];
  if (lower.startsWith('deepseek/') || lower.includes('deepseek') || lower.startsWith('qwen/') || lower.startsWith('alibaba/') || lower.includes('qwen')) {
    delete body.tool_choice;
  }
  if (lower.startsWith('anthropic/') || lower.includes('claude')) {
    if (!body.reasoning || typeof body.reasoning !== 'object') body.reasoning = { effort: 'high' };
    if (!wholeTokens(body.max_tokens)) body.max_tokens = 32000;
  }
  return body;
}

export function openAiCompatibleBody(model: string, options: BodyOptions): Record<string, unknown> {
  const body: Record<string, unknown> = {
    model,
    messages: sanitizeMessages(options.messages),
    temperature: 0.3,
    stream: true,
    stream_options: { include_usage: true },
  };
  const maxTokens = wholeTokens(options.maxTokens);
  if (maxTokens) body.max_tokens = maxTokens;
  if (options.tools?.length) body.tools = options.tools;
  if (options.toolChoice !== undefined) body.tool_choice = options.toolChoice;
  if (options.responseFormat !== undefined) body.response_format = options.responseFormat;
  return body;
}
