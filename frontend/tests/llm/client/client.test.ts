// @vitest-environment node
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';

import { chatCompletionsUrl, chatProviderFromSettings, type ChatProvider } from '../../../src/llm/client/chatProvider';
import { failure, isRetryableFailure } from '../../../src/llm/client/errors';
import { overlapAddition, RESEND_MIN_CHARS } from '../../../src/llm/client/overlapMerge';
import { chatCall, hostOf, startTimeoutFor } from '../../../src/llm/client/streamChat';
import { setOpenRouterBase } from '../../../src/llm/openRouter';
import { normalizeLlmSettings } from '../../../src/llm/settingsRecord';
import { delta, sse, startLocalProvider, type LocalProvider, type Script } from './localProvider';

let local: LocalProvider;
let openRouter: ChatProvider;
let endpoint: ChatProvider;
let lanes = 0;

beforeAll(async () => {
  local = await startLocalProvider();
});
// Every test talks to a lane of its own.
beforeEach(() => {
  lanes += 1;
  setOpenRouterBase(`${local.base}/t${lanes}`);
  openRouter = { provider: 'openrouter', apiKey: 'sk-or-test', model: 'z-ai/glm-5.2', webSearch: false, performanceMode: 'default' };
  endpoint = { provider: 'openai_compatible', endpoint: `${local.base}/t${lanes}/v1/chat/completions`, apiKey: '', model: 'fake-coder', webSearch: false };
});
const script = (...scripts: Script[]) => local.script(`t${lanes}`, ...scripts);
afterAll(async () => {
  await local.close();
});

const messages = [{ role: 'user', content: 'hi' }];

describe('overlap merge', () => {
  // 63 and 64 characters: below and at the length from which a whole-text resend collapses.
  const short = `${'word '.repeat(12)}end`;
  const long = `${short}.`;
  const emoji = '\u{1F600}'.repeat(40); // 80 UTF-16 units, 40 characters
  it.each([
    ['', 'Hel', 'Hel'],
    ['Hel', '', ''],
    ['Hel', 'lo', 'lo'],
    ['Hel', 'l', 'l'],
    // Real repeats are text: appended as the provider sent them.
    ['1', '1', '1'],
    ['ha', 'ha', 'ha'],
    ['haha', 'ha!', 'ha!'],
    ['const a = 1;\n', 'const a = 1;\n', 'const a = 1;\n'],
    ['  ', ' ', ' '],
    ['Hel', 'Hello', 'Hello'],
    ['Intro. The quick brown fox', 'The quick brown fox jumps', 'The quick brown fox jumps'],
    [short, short, short],
    [short, `${short} more`, `${short} more`],
    [emoji, `${emoji}!`, `${emoji}!`],
    // A resend of a long text adds only what follows it.
    [long, long, ''],
    [long, `${long} more`, ' more'],
    [long, `${long.slice(1)} more`, `${long.slice(1)} more`],
  ])('%j then %j adds %j', (text, fragment, added) => {
    expect(overlapAddition(text, fragment)).toBe(added);
  });
  it('puts the edge at 64 characters', () => {
    expect([short.length, long.length, RESEND_MIN_CHARS]).toEqual([63, 64, 64]);
  });
});

describe('time-outs', () => {
  it.each([
    ['https://api.example.com/v1/chat/completions', 20000],
    ['http://localhost:8080/v1/chat/completions', 60000],
    ['http://user:pw@127.0.0.1:9/v1', 60000],
    ['http://[::1]:9/v1', 60000],
    ['http://0.0.0.0/v1', 60000],
    ['https://quorvex.dev/api/house/v1/chat/completions', 25000],
  ])('an endpoint at %s gets %i ms to start', (url, ms) => {
    expect(startTimeoutFor({ ...endpoint, endpoint: url } as ChatProvider)).toBe(ms);
  });

  it('gives OpenRouter 20 s, or the given value', () => {
    expect(startTimeoutFor(openRouter)).toBe(20000);
    expect(startTimeoutFor(openRouter, 5000)).toBe(5000);
    expect(hostOf('HTTPS://Example.COM:443/path')).toBe('example.com');
  });

  it('fails a response whose first data does not arrive in time', async () => {
    script({ events: [': keep-alive\n\n', { pauseMs: 600 }, delta({ content: 'late' })] });
    await expect(chatCall(openRouter, { messages, startTimeoutMs: 150 })).rejects.toMatchObject({
      name: 'ModelResponseStartTimeout',
      code: 'MODEL_RESPONSE_START_TIMEOUT',
      status: 504,
      message: 'OpenRouter did not start a response within 0s.',
    });
  });

  it('fails headers that do not arrive in time', async () => {
    script({ headerDelayMs: 600, events: [delta({ content: 'late' })] });
    await expect(chatCall(openRouter, { messages, startTimeoutMs: 150 })).rejects.toMatchObject({ name: 'ModelResponseStartTimeout' });
  });

  it('fails a stream that stalls after it started', async () => {
    script({ events: [delta({ content: 'Hel' }), { pauseMs: 600 }, delta({ content: 'lo' })] });
    const error = await chatCall(endpoint, { messages, idleTimeoutMs: 150 }).catch((e) => e);
    expect(error).toMatchObject({ name: 'OpenRouterStreamIdleTimeout', status: 504 });
    expect(error.message).toBe('OpenRouter stream stalled after 0s without data.');
    expect(isRetryableFailure(error)).toBe(true);
  });
});

describe('the retry rule', () => {
  it.each([
    [failure('x', { name: 'AbortError' }), false],
    [failure('x', { name: 'ModelResponseStartTimeout' }), true],
    [failure('x', { name: 'ProviderEmptyResponse', responseStarted: true }), true],
    [failure('x', { status: 500, responseStarted: true }), false],
    [failure('x', { status: 503, retryable: false }), false],
    [failure('x', { status: 400, retryable: true }), true],
    [failure('x', { status: 502 }), true],
    [failure('x', { status: 429 }), true],
    [failure('x', { status: 408 }), true],
    [failure('x', { status: 401 }), false],
    [failure('x', { network: true }), true],
    ['not an error', false],
  ])('%# retries: %s', (error, retry) => {
    expect(isRetryableFailure(error)).toBe(retry);
  });
});

describe('the stream', () => {
  it('merges reasoning and content, keeps usage, model and finish reason', async () => {
    script({
      events: [
        delta({ reasoning: 'Think' }),
        delta({ reasoning: 'ing' }),
        'not an event line\n',
        delta({ content: 'Hel' }),
        delta({ content: 'lo' }),
        delta({ content: ' world' }),
        sse({ choices: [{ delta: {}, finish_reason: 'stop' }], model: 'z-ai/glm-5.2-real', usage: { total_tokens: 9 } }),
      ],
    });
    const pieces: string[] = [];
    const result = await chatCall(openRouter, { messages, onContent: (added) => pieces.push(added) });
    expect(result).toMatchObject({ content: 'Hello world', reasoning: 'Thinking', finishReason: 'stop', model: 'z-ai/glm-5.2-real', usage: { total_tokens: 9 } });
    expect(pieces).toEqual(['Hel', 'lo', ' world']);
    const request = local.requests.at(-1)!;
    expect(request.url).toBe(`/t${lanes}/api/v1/chat/completions`);
    expect(request.headers.authorization).toBe('Bearer sk-or-test');
    expect(request.headers['x-title']).toBe('Quorvex');
    expect(request.body).toMatchObject({ model: 'z-ai/glm-5.2', temperature: 0.3, stream: true, stream_options: { include_usage: true } });
    expect(request.body.provider.ignore.at(-1)).toBe('coreweave');
  });

  it('keeps repeated pieces and collapses only a resend of a long text', async () => {
    const line = 'const answer = computeTheAnswerToEverything(universe, galaxy);\n';
    script({
      events: [
        delta({ content: '1' }),
        delta({ content: '1' }),
        delta({ content: ' files changed\n' }),
        delta({ content: line }),
        delta({ content: line }),
        delta({ content: `11 files changed\n${line}${line}` }),
        sse({ choices: [{ delta: {}, finish_reason: 'stop' }] }),
      ],
    });
    const pieces: string[] = [];
    const result = await chatCall(endpoint, { messages, onContent: (added) => pieces.push(added) });
    expect(result.content).toBe(`11 files changed\n${line}${line}`);
    expect(pieces).toEqual(['1', '1', ' files changed\n', line, line]);
  });

  it('takes a refusal as the reply', async () => {
    script({ events: [delta({ refusal: "I can't" }), delta({ refusal: ' help with that.' }), sse({ choices: [{ delta: {}, finish_reason: 'stop' }] })] });
    const pieces: string[] = [];
    const result = await chatCall(endpoint, { messages, onContent: (added) => pieces.push(added) });
    expect(result.content).toBe("I can't help with that.");
    expect(pieces).toEqual(["I can't", ' help with that.']);
  });

  it('reads reasoning details, tool calls and bad events', async () => {
    script({
      events: [
        delta({ reasoning_details: [{ type: 'reasoning.text', index: 0, text: 'Plan' }] }),
        delta({ reasoning_details: [{ type: 'reasoning.text', index: 0, text: ' more', signature: 'sig' }] }),
        delta({ tool_calls: [{ index: 0, id: 'call_1', function: { name: 'read', arguments: '{"pa' } }] }),
        delta({ tool_calls: [{ index: 0, function: { arguments: 'th":"a"}' } }] }),
        'data: {broken\n\n',
      ],
    });
    const result = await chatCall(endpoint, { messages });
    expect(result.reasoning).toBe('Plan more');
    expect(result.reasoning_details).toEqual([{ type: 'reasoning.text', index: 0, text: 'Plan more', signature: 'sig' }]);
    expect(result.toolCalls).toEqual([{ index: 0, id: 'call_1', name: 'read', arguments: '{"path":"a"}' }]);
    expect(result.streamProtocolErrors).toHaveLength(1);
    expect(result.streamProtocolErrors[0]).toMatchObject({ code: 'OPENAI_COMPATIBLE_INVALID_SSE_EVENT', rawData: '{broken' });
    expect(local.requests.at(-1)!.headers.authorization).toBeUndefined();
  });

  it('fails a stream with only reasoning as an empty response', async () => {
    script({ events: [delta({ reasoning: 'hmm' })] });
    await expect(chatCall(endpoint, { messages })).rejects.toMatchObject({
      name: 'ProviderEmptyResponse',
      code: 'PROVIDER_EMPTY_RESPONSE',
      status: 502,
      retryable: true,
      message: 'OpenAI-compatible endpoint returned an empty response.',
    });
  });

  it('fails a stream that ends before the model finished, and keeps what arrived', async () => {
    // Text without a finish reason, the body ended with neither [DONE] nor a finish; then the same cut by a reset connection.
    script({ events: [delta({ content: 'Step one: read the ' }), delta({ content: 'config and' })], noDone: true });
    const cut = await chatCall(endpoint, { messages }).catch((e) => e);
    expect(cut).toMatchObject({ name: 'ProviderStreamTruncated', message: 'vantor.stream_truncated:content_chars=29;tool_deltas=0;finish=(none)', responseStarted: true });
    expect(cut.partial.content).toBe('Step one: read the config and');
    expect(isRetryableFailure(cut)).toBe(true);
    script({ events: [delta({ content: 'half a ' }), 'data: {"choices":[{"delta":{"content":"repl'], noDone: true, reset: true });
    await expect(chatCall(openRouter, { messages })).rejects.toMatchObject({ name: 'ProviderStreamTruncated', message: 'vantor.stream_truncated:content_chars=7;tool_deltas=0;finish=(none)' });
  });

  it.each([
    ['text the model finished', [delta({ content: 'All done.' }), sse({ choices: [{ delta: {}, finish_reason: 'stop' }] })], { content: 'All done.', finishReason: 'stop' }],
    ['text cut at the length limit', [delta({ content: 'Long' }), sse({ choices: [{ delta: {}, finish_reason: 'length' }] })], { content: 'Long', finishReason: 'length' }],
    ['a named tool call', [delta({ tool_calls: [{ index: 0, id: 'c1', function: { name: 'read', arguments: '{"path":"a"}' } }] })], { toolCalls: [{ index: 0, id: 'c1', name: 'read', arguments: '{"path":"a"}' }] }],
  ])('takes %s as the reply when the stream ends without [DONE]', async (_, events, expected) => {
    script({ events, noDone: true });
    expect(await chatCall(endpoint, { messages })).toMatchObject(expected);
  });

  it('fails with an error event of the stream', async () => {
    script({ events: [delta({ content: 'par' }), sse({ error: { code: 429, message: 'slow down' } })] });
    await expect(chatCall(openRouter, { messages })).rejects.toMatchObject({ status: 429, responseStarted: true });
  });

  it('ends with the partial result when the caller aborts', async () => {
    const controller = new AbortController();
    script({ events: [delta({ content: 'partial' }), { pauseMs: 2000 }, delta({ content: ' more' })] });
    const call = chatCall(endpoint, { messages, signal: controller.signal, onContent: () => controller.abort() });
    const error = await call.catch((e) => e);
    expect(error.name).toBe('AbortError');
    expect(error.partial.content).toBe('partial');
    expect(isRetryableFailure(error)).toBe(false);
  });
});

describe('HTTP errors', () => {
  it.each([
    ['openrouter', 402, { error: { message: 'x' } }, 'vantor.credits_required:OpenRouter', 'OpenRouter refused this call. The account has no remaining balance.'],
    ['openrouter', 404, {}, 'vantor.no_endpoints:OpenRouter', 'OpenRouter had no host that could serve this request.'],
    [
      'openrouter',
      400,
      { error: { message: 'Bad', code: 400, metadata: { provider_name: 'Acme', raw: 'oops' } } },
      'Bad; status 400; provider Acme; raw oops',
      'Bad',
    ],
    ['openrouter', 500, { note: 1 }, 'OpenRouter request failed with 500; status 500; payload {"note":1}', 'OpenRouter request failed with 500'],
    ['endpoint', 402, {}, 'vantor.credits_required:OpenAI-compatible endpoint', 'The endpoint refused this call. The account has no remaining balance.'],
    ['endpoint', 422, { error: { message: 'Nope', type: 'invalid' } }, 'Nope; status 422; code invalid', undefined],
    ['endpoint', 500, { error: { message: 'overloaded', type: 'server_error' } }, 'overloaded; status 500; code server_error', undefined],
    ['endpoint', 503, { busy: true }, 'Endpoint request failed with 503; status 503; payload {"busy":true}', undefined],
  ])('%s %i', async (which, status, json, message, userMessage) => {
    script({ status, json });
    const error = await chatCall(which === 'openrouter' ? openRouter : endpoint, { messages }).catch((e) => e);
    expect(error.message).toBe(message);
    expect(error.status).toBe(status);
    expect(error.userMessage).toBe(userMessage);
  });

  it('refuses to send without what the provider needs', async () => {
    await expect(chatCall({ ...openRouter, apiKey: ' ' } as ChatProvider, { messages })).rejects.toThrow('Paste an OpenRouter key before sending.');
    await expect(chatCall({ ...endpoint, endpoint: '' } as ChatProvider, { messages })).rejects.toThrow(
      'Paste an OpenAI-compatible chat completions endpoint before sending.',
    );
    await expect(chatCall({ ...endpoint, model: '' } as ChatProvider, { messages })).rejects.toThrow('Choose a model for this endpoint before sending.');
  });
});

describe('the chat provider of the settings', () => {
  it.each([
    [{ provider: 'openai_compatible', customProvider: { endpoint: 'http://x/v1', model: 'm', apiKey: 'k' } }, { provider: 'openai_compatible', endpoint: 'http://x/v1/chat/completions', apiKey: 'k', model: 'm' }],
    [{ openRouterApiKey: 'sk-or-1', modelPerformanceMode: { 'z-ai/glm-5.2': 'fast' } }, { provider: 'openrouter', performanceMode: 'fast' }],
  ])('%j', (raw, expected) => {
    expect(chatProviderFromSettings(normalizeLlmSettings(raw))).toMatchObject(expected);
  });

  it.each([
    [null, 'settings is required.'],
    [{}, 'OpenRouter API key is required.'],
    [{ provider: 'openai_compatible' }, 'OpenAI-compatible endpoint is required.'],
    [{ provider: 'openai_compatible', customProvider: { endpoint: 'http://x' } }, 'OpenAI-compatible model is required.'],
  ])('refuses %j', (raw, message) => {
    expect(() => chatProviderFromSettings(raw === null ? null : normalizeLlmSettings(raw))).toThrow(message);
  });

  it.each([
    ['http://x/v1/chat/completions/', 'http://x/v1/chat/completions'],
    ['http://x/v1/', 'http://x/v1/chat/completions'],
    ['', ''],
  ])('makes %j a chat completions URL', (url, expected) => {
    expect(chatCompletionsUrl(url)).toBe(expected);
  });
});
