// A page-side model call inside the desktop shell: the core makes it (`vantor_llm_side_call`), as it
// makes the turns' calls, so no endpoint has to allow calls from the page's own origin (local servers
// such as LM Studio and Ollama refuse them by default). What the page asks in the desktop goes this
// way: messages, a response format and a token limit; the reply comes back whole.
import { failureText, invokeCore, type CommandAnswer, type CommandArgs, type Writable } from '../../core/bridge';
import { canonicalModelId, openRouterRoutingPreferences, routingWithCoreweaveIgnored } from '../catalog';
import { providerErrorText } from '../providerErrors';
import type { ChatProvider } from './chatProvider';
import { failure } from './errors';
import { sanitizeMessages } from './requestBody';
import type { CallResult, ChatCallOptions } from './chatCall';

export const SIDE_CALL_COMMAND = 'vantor_llm_side_call';
const CALL_FAILED = 'The model call failed.';

const text = (value: unknown) => (typeof value === 'string' ? value : '');

/** The provider record the core reads (the turns' `llm`). */
export function sideCallProviderRecord(provider: ChatProvider, options: Pick<ChatCallOptions, 'responseFormat' | 'requireParameters' | 'performanceMode'> = {}) {
  if (provider.provider === 'openai_compatible') {
    return { provider: 'openai_compatible', endpoint: provider.endpoint, model: provider.model, apiKey: provider.apiKey };
  }
  const model = canonicalModelId(provider.model);
  const requireParameters = options.responseFormat !== undefined && options.requireParameters !== false;
  const routing = routingWithCoreweaveIgnored(openRouterRoutingPreferences(model, options.performanceMode ?? provider.performanceMode, requireParameters));
  return { provider: 'openrouter', model, apiKey: provider.apiKey, openRouterProvider: routing };
}

function aborted(): Error {
  return failure('The request was aborted.', { name: 'AbortError' });
}

export async function coreChatCall(provider: ChatProvider, options: ChatCallOptions): Promise<CallResult> {
  if (options.signal?.aborted) throw aborted();
  const request: Writable<CommandArgs<typeof SIDE_CALL_COMMAND>['request']> = {
    llm: sideCallProviderRecord(provider, options),
    messages: sanitizeMessages(options.messages).map((message) => ({
      role: text(message.role),
      content: typeof message.content === 'string' ? message.content : JSON.stringify(message.content ?? ''),
    })),
  };
  if (options.responseFormat !== undefined) request.responseFormat = options.responseFormat;
  if (typeof options.maxTokens === 'number' && options.maxTokens > 0) request.maxTokens = Math.floor(options.maxTokens);

  // An abort ends the wait at once; the core's call then ends on its own.
  let forgetAbort = () => {};
  const abortable = new Promise<never>((_, reject) => {
    const onAbort = () => reject(aborted());
    options.signal?.addEventListener('abort', onAbort, { once: true });
    forgetAbort = () => options.signal?.removeEventListener('abort', onAbort);
  });
  let reply: CommandAnswer<typeof SIDE_CALL_COMMAND>;
  try {
    reply = await Promise.race([invokeCore(SIDE_CALL_COMMAND, { request }), abortable]);
  } catch (reason) {
    if (reason instanceof Error && reason.name === 'AbortError') throw reason;
    // The core's failure carries its class ("vantor.provider_connect:" ...): the user reads its sentence.
    throw failure(providerErrorText(failureText(reason, CALL_FAILED), CALL_FAILED), { retryable: true });
  } finally {
    forgetAbort();
  }
  const content = text(reply.content);
  if (options.onContent && content) options.onContent(content);
  return {
    role: 'assistant',
    content,
    reasoning: text(reply.reasoning),
    reasoning_details: [],
    toolCalls: [],
    usage: reply.usage,
    model: text(reply.model) || provider.model,
    finishReason: text(reply.finishReason) || null,
    streamProtocolErrors: [],
  };
}
