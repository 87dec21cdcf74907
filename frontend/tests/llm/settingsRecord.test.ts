import { beforeEach, describe, expect, it } from 'vitest';

import { createChatModelPreferenceStore } from '../../src/llm/chatModelPreference';
import { buildProviderRecord, buildToolPreferences, hasModelProvider, isLlmSettingsRunnable, usesHouseEndpoint } from '../../src/llm/providerRecord';
import { GLOBAL_KEY, normalizeLlmSettings, sessionCredentials } from '../../src/llm/settingsRecord';
import { createLlmSettingsController } from '../../src/llm/settingsStore';
import { contextTokenBudget, findCatalogModel } from '../../src/llm/catalog';

beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
});

describe('the settings record', () => {
  it('is complete when nothing is stored', () => {
    const settings = normalizeLlmSettings({});
    expect(settings).toMatchObject({
      provider: 'openrouter',
      model: 'z-ai/glm-5.2',
      openRouterApiKey: '',
      customProviders: [],
      houseTools: { whiteboard: true, snippets: true, browser: true },
      toolResultLane: 'A',
      qualityGateEnabled: false,
      triageMode: 'none',
    });
    expect(contextTokenBudget(settings)).toBe(256000);
  });

  it.each([
    [{ model: 'z-ai/glm-5.1' }, 'z-ai/glm-5.1', 'z-ai/glm-5.1'],
    [{ model: 'deepseek/deepseek-v4-pro' }, undefined, 'deepseek/deepseek-v4-pro-0813'],
    [{ model: 'nobody/knows' }, 'x-ai/grok-4.7', 'x-ai/grok-4.7'],
    [{ model: 'nobody/knows' }, undefined, 'z-ai/glm-5.2'],
    [{ provider: 'openai_compatible', customProvider: { endpoint: 'http://l/v1', model: 'm' } }, undefined, 'm'],
    [{ provider: 'anthropic', model: 'x-ai/grok-4.7' }, undefined, 'x-ai/grok-4.7'],
  ])('reads %j (fallback %j) with the model %j', (raw, fallback, model) => {
    expect(normalizeLlmSettings(raw, fallback).model).toBe(model);
  });

  it.each([
    [{ maxContextTokens: 80000 }, null],
    [{ maxContextTokens: 80000, contextBudgetMode: 'custom' }, 80000],
    [{ maxContextTokens: 120000 }, 120000],
  ])('reads the cap %j as %j', (raw, cap) => {
    expect(normalizeLlmSettings(raw).maxContextTokens).toBe(cap);
  });

  it('normalises favourites, modes, speech and sounds', () => {
    const settings = normalizeLlmSettings({
      favoriteModels: [' deepseek/deepseek-v4-pro ', 'deepseek/deepseek-v4-pro-0813', 'ep::m', '', 'ep::m'],
      modelPerformanceMode: { 'z-ai/glm-5.2': 'fast', 'z-ai/glm-5.3': 'fast', 'x/y': 'fast', 'openai/gpt-oss-120b': 'default' },
      sttProvider: 'nope',
      ttsProvider: 'x-ai/grok-voice-tts-1.0',
      ttsVoice: 'en_paul_neutral',
      doneChimeId: 'bell',
      doneChimeVolume: 3,
      houseTools: { browser: false },
    });
    expect(settings.favoriteModels).toEqual(['deepseek/deepseek-v4-pro-0813', 'ep::m']);
    expect(settings.modelPerformanceMode).toEqual({ 'z-ai/glm-5.2': 'fast' });
    expect(settings.sttProvider).toBe('openai/gpt-4o-mini-transcribe');
    expect(settings.ttsVoice).toBe('eve');
    expect(settings.doneChimeId).toBe('airplane-ding');
    expect(settings.doneChimeVolume).toBe(1);
    expect(settings.houseTools).toEqual({ whiteboard: true, snippets: true, browser: false });
  });

  it('gives session credentials only when complete', () => {
    expect(sessionCredentials(normalizeLlmSettings({}))).toBeNull();
    expect(sessionCredentials(normalizeLlmSettings({ openRouterApiKey: 'sk-or-1' }))).toMatchObject({ provider: 'openrouter', model: 'z-ai/glm-5.2' });
    expect(sessionCredentials(normalizeLlmSettings({ provider: 'openai_compatible', customProvider: { endpoint: 'http://l/v1' } }))).toBeNull();
  });
});

describe('the provider record', () => {
  const openRouter = normalizeLlmSettings({ openRouterApiKey: 'sk-or-key' });

  it('routes a catalogue model with its preferences and coreweave ignored', () => {
    const fast = { ...openRouter, modelPerformanceMode: { 'z-ai/glm-5.2': 'fast' } };
    const record = buildProviderRecord(fast);
    expect(record.provider).toBe('openrouter');
    expect(record.apiKey).toBe('sk-or-key');
    expect(record.openRouterProvider?.only).toBeUndefined();
    expect(record.openRouterProvider?.sort).toBe('throughput');
    expect(record.openRouterProvider?.ignore?.at(-1)).toBe('coreweave');
    const plain = buildProviderRecord(openRouter);
    expect(plain.openRouterProvider?.only).toEqual(findCatalogModel('z-ai/glm-5.2')!.providers!.only);
    expect(plain.openRouterProvider?.sort).toBeUndefined();
    expect(buildProviderRecord(openRouter, { model: 'someone/else' }).openRouterProvider).toEqual({ ignore: ['coreweave'] });
  });

  it('sends a custom endpoint with its own key only', () => {
    const settings = normalizeLlmSettings({
      provider: 'openai_compatible',
      openRouterApiKey: 'sk-or-key',
      customProvider: { id: 'local', endpoint: 'http://127.0.0.1:1/v1/chat/completions', apiKey: 'local-key', model: 'fake-coder' },
    });
    expect(buildProviderRecord(settings)).toEqual({ provider: 'openai_compatible', model: 'fake-coder', apiKey: 'local-key', endpoint: 'http://127.0.0.1:1/v1/chat/completions' });
  });

  it('goes to the house endpoint only with an identity token', () => {
    const noKey = normalizeLlmSettings({});
    expect(usesHouseEndpoint(noKey)).toBe(false);
    expect(buildProviderRecord(noKey, {}, { idToken: 'tok' })).toMatchObject({ provider: 'openai_compatible', apiKey: 'tok' });
    expect(buildProviderRecord({ ...noKey, creditSource: 'byok' }, {}, { idToken: 'tok' })).toMatchObject({ provider: 'openrouter', apiKey: '' });
    const houseAsCustom = normalizeLlmSettings({ provider: 'openai_compatible', customProvider: { endpoint: 'https://x/api/house/v1' } });
    expect(buildProviderRecord(houseAsCustom).provider).toBe('openrouter');
  });

  it('checks readiness and tool preferences', () => {
    expect(hasModelProvider(normalizeLlmSettings({}))).toBe(false);
    expect(isLlmSettingsRunnable(openRouter, false)).toBe(true);
    expect(isLlmSettingsRunnable({ ...openRouter, creditSource: 'house' }, false)).toBe(false);
    expect(buildToolPreferences(openRouter)).toMatchObject({ houseWhiteboard: true, hasOpenRouterKey: true, qualityGateEnabled: false, mcpServers: [] });
  });
});

describe('the settings store', () => {
  const fresh = () => {
    const preferences = createChatModelPreferenceStore();
    const controller = createLlmSettingsController({ preferences });
    controller.load();
    return { controller, preferences };
  };

  it('takes catalogue models only and keeps the global preference in step', () => {
    const { controller, preferences } = fresh();
    expect(controller.setLLMModel('deepseek/deepseek-v4-pro')).toBe(true);
    expect(controller.get().model).toBe('deepseek/deepseek-v4-pro-0813');
    expect(preferences.getChatModelPreference('').model).toBe('deepseek/deepseek-v4-pro-0813');
    expect(controller.setLLMModel('made/up')).toBe(false);
    expect(controller.get().model).toBe('deepseek/deepseek-v4-pro-0813');
  });

  it('never writes a key into storage', () => {
    const { controller } = fresh();
    controller.setOpenRouterApiKey('sk-or-secret-1');
    controller.setOpenAICompatibleProvider({ id: 'http://l/v1', endpoint: 'http://l/v1', apiKey: 'endpoint-secret', model: 'm' });
    expect(controller.get().openRouterApiKey).toBe('sk-or-secret-1');
    expect(controller.get().customProvider.apiKey).toBe('endpoint-secret');
    const stored = JSON.stringify({ ...localStorage }) + JSON.stringify({ ...sessionStorage });
    expect(stored).not.toContain('secret');
    expect(JSON.parse(localStorage.getItem(GLOBAL_KEY)!).customProviders[0].endpoint).toBe('http://l/v1');
  });

  it('stars models and clears the active endpoint', () => {
    const { controller } = fresh();
    controller.toggleFavoriteModel('made/up');
    controller.toggleFavoriteModel('m', 'http://l/v1');
    controller.toggleFavoriteModel('z-ai/glm-5.2');
    expect(controller.get().favoriteModels).toEqual(['http://l/v1::m', 'z-ai/glm-5.2']);
    controller.setOpenAICompatibleProvider({ endpoint: 'http://l/v1', model: 'm' });
    expect(controller.get().provider).toBe('openai_compatible');
    expect(controller.clearCustomProvider('http://l/v1')).toBe(true);
    expect(controller.get().provider).toBe('openrouter');
    expect(controller.toggleModelPerformanceFast('z-ai/glm-5.3')).toBe(false);
    expect(controller.toggleModelPerformanceFast('z-ai/glm-5.2')).toBe(true);
    expect(controller.get().modelPerformanceMode).toEqual({ 'z-ai/glm-5.2': 'fast' });
  });

  it('ignores writes of other windows that are not newer', () => {
    const { controller } = fresh();
    controller.setSttProvider('openai/whisper-1');
    const mark = controller.get().updatedAt;
    controller.receiveGlobal(JSON.stringify({ sttProvider: 'qwen/qwen3-asr-flash-2026-02-10', updatedAt: 0 }));
    controller.receiveGlobal(JSON.stringify({ sttProvider: 'qwen/qwen3-asr-flash-2026-02-10', updatedAt: mark }));
    expect(controller.get().sttProvider).toBe('openai/whisper-1');
    controller.receiveGlobal(JSON.stringify({ sttProvider: 'qwen/qwen3-asr-flash-2026-02-10', updatedAt: mark + 1 }));
    expect(controller.get().sttProvider).toBe('qwen/qwen3-asr-flash-2026-02-10');
  });

  it('refuses session credentials without a model', () => {
    const { controller } = fresh();
    expect(() => controller.applyRemoteSessionCredentials({ model: ' ' })).toThrow('Desktop window has no active model selected.');
  });
});
