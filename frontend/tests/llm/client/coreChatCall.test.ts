import { afterEach, describe, expect, it } from 'vitest';

import { verifyOpenRouterKey } from '../../../src/llm/openRouter';
import { chatCall } from '../../../src/llm/client/streamChat';
import { structuredSideCall } from '../../../src/llm/client/structuredSideCall';
import { installScriptedShell, type ScriptedShell } from '../../support/scriptedShell';
import { startLocalProvider } from './localProvider';

let shell: ScriptedShell | null = null;
afterEach(() => {
  shell?.uninstall();
  shell = null;
});

const endpointProvider = { provider: 'openai_compatible' as const, endpoint: 'http://127.0.0.1:1234/v1/chat/completions', apiKey: '', model: 'qwen', webSearch: false as const };
const openRouterProvider = { provider: 'openrouter' as const, apiKey: 'sk-or-v1-abc', model: 'anthropic/claude-sonnet-4', webSearch: false, performanceMode: 'balanced' };
const requestOf = (index = 0) => shell!.calls.filter((call) => call.cmd === 'vantor_llm_side_call')[index]?.args.request as Record<string, any>;

describe('a model call of the page inside the desktop shell', () => {
  it('is made by the core with the provider record, and no endpoint is called by the page', async () => {
    const local = await startLocalProvider();
    try {
      shell = installScriptedShell({
        vantor_llm_side_call: () => ({ content: '{"ready":true}', reasoning: 'thought', model: 'qwen-7b', finishReason: 'stop', usage: { promptTokens: 3, completionTokens: 2, totalTokens: 5, cachedTokens: 0, cost: 0 } }),
      });
      const result = await chatCall(
        { ...endpointProvider, endpoint: `${local.base}/lane/v1/chat/completions` },
        { messages: [{ role: 'system', content: 'Review it.' }], responseFormat: { type: 'json_schema' }, maxTokens: 200.7 },
      );
      expect(result).toMatchObject({ content: '{"ready":true}', reasoning: 'thought', model: 'qwen-7b', finishReason: 'stop', usage: { promptTokens: 3, totalTokens: 5 } });
      expect(requestOf()).toEqual({
        llm: { provider: 'openai_compatible', endpoint: `${local.base}/lane/v1/chat/completions`, model: 'qwen', apiKey: '' },
        messages: [{ role: 'system', content: 'Review it.' }],
        responseFormat: { type: 'json_schema' },
        maxTokens: 200,
      });
      expect(local.requests).toEqual([]);
    } finally {
      await local.close();
    }
  });

  it('sends OpenRouter its key, the canonical model and the routing that requires the parameters asked for', async () => {
    shell = installScriptedShell({ vantor_llm_side_call: () => ({ content: 'ok' }) });
    await chatCall(openRouterProvider, { messages: [{ role: 'user', content: 'Hi' }], responseFormat: { type: 'json_schema' } });
    const { llm } = requestOf();
    expect(llm).toMatchObject({ provider: 'openrouter', apiKey: 'sk-or-v1-abc', model: 'anthropic/claude-sonnet-4' });
    expect(llm.openRouterProvider).toMatchObject({ require_parameters: true });
  });

  it.each([
    ['an endpoint that cannot be reached', 'vantor.provider_connect:Couldn\'t connect to server', 'Could not reach the provider. Try again.'],
    ['a refusal in the provider\'s words', 'OpenAI-compatible endpoint error (500 Internal Server Error): upstream down', 'OpenAI-compatible endpoint error (500 Internal Server Error): upstream down'],
  ])('fails, after its second attempt, on %s with what the user reads', async (_name, coreText, shown) => {
    shell = installScriptedShell({ vantor_llm_side_call: () => Promise.reject(coreText) });
    const call = structuredSideCall({ chatProvider: endpointProvider, instructions: 'Review.', payload: 'x', schema: { type: 'object' }, pause: async () => {} });
    await expect(call).rejects.toThrow(shown);
    expect(shell.calls.filter((entry) => entry.cmd === 'vantor_llm_side_call')).toHaveLength(2);
  });

  it('stops waiting when the caller aborts', async () => {
    shell = installScriptedShell({ vantor_llm_side_call: () => new Promise(() => {}) });
    const controller = new AbortController();
    const call = chatCall(endpointProvider, { messages: [{ role: 'user', content: 'Hi' }], signal: controller.signal });
    controller.abort();
    await expect(call).rejects.toMatchObject({ name: 'AbortError' });
  });
});

describe('the OpenRouter key check inside the desktop shell', () => {
  it.each([
    ['OpenRouter cannot be reached', 'vantor.provider_connect:Could not resolve host: openrouter.ai', 'Could not reach OpenRouter to check this key. Check the connection and try again.'],
    ['OpenRouter is too slow', 'vantor.provider_timeout:Timeout was reached', 'Could not reach OpenRouter to check this key. Check the connection and try again.'],
    ['OpenRouter refuses the key', 'User not found.', 'User not found.'],
  ])('says so when %s', async (_name, coreText, shown) => {
    shell = installScriptedShell({ vantor_openrouter_key_check: () => Promise.reject(coreText) });
    await expect(verifyOpenRouterKey(' sk-or-v1-abc ')).rejects.toThrow(shown);
    expect(shell.calls).toEqual([{ cmd: 'vantor_openrouter_key_check', args: { key: 'sk-or-v1-abc' } }]);
  });

  it('answers the key details the core read', async () => {
    shell = installScriptedShell({ vantor_openrouter_key_check: () => ({ label: 'sk-or-v1-abc...xyz' }) });
    await expect(verifyOpenRouterKey('sk-or-v1-abc')).resolves.toEqual({ label: 'sk-or-v1-abc...xyz' });
  });
});
