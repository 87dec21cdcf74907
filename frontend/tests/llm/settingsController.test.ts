import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { createChatModelPreferenceStore } from '../../src/llm/chatModelPreference';
import { GLOBAL_KEY, LEGACY_VERSION_KEY } from '../../src/llm/settingsRecord';
import { createLlmSettingsController, SETTINGS_UPDATED_EVENT } from '../../src/llm/settingsStore';

beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
});

const fresh = () => {
  const preferences = createChatModelPreferenceStore();
  const controller = createLlmSettingsController({ preferences, now: () => 1000 });
  controller.load();
  return { controller, preferences };
};

const told = (work: () => void) => {
  const details: Array<Record<string, unknown>> = [];
  const listen = (event: Event) => details.push((event as CustomEvent).detail);
  window.addEventListener(SETTINGS_UPDATED_EVENT, listen);
  try {
    work();
  } finally {
    window.removeEventListener(SETTINGS_UPDATED_EVENT, listen);
  }
  return details;
};

describe('the settings controller', () => {
  it('switches between OpenRouter and the stored endpoints, and sets an endpoint model', () => {
    const { controller } = fresh();
    controller.setOpenAICompatibleProvider({ endpoint: 'http://a/v1', model: 'alpha' });
    controller.setOpenAICompatibleProvider({ endpoint: 'http://b/v1', model: 'beta' });
    expect(controller.get()).toMatchObject({ provider: 'openai_compatible', model: 'beta' });
    expect(controller.setActiveModelProvider('http://nowhere/v1')).toBe(false);
    expect(controller.get().customProvider.endpoint).toBe('http://b/v1');
    expect(controller.setActiveModelProvider('http://a/v1')).toBe(true);
    expect(controller.get()).toMatchObject({ provider: 'openai_compatible', model: 'alpha' });
    expect(controller.setCustomProviderModel('http://a/v1', ' gamma ', { contextLength: 4096 })).toBe(true);
    expect(controller.get()).toMatchObject({ model: 'gamma', modelContextLength: 4096 });
    expect(controller.get().customProviders.map((entry) => entry.model)).toEqual(['gamma', 'beta']);
    expect(controller.setActiveModelProvider('openrouter')).toBe(true);
    expect(controller.get().provider).toBe('openrouter');
    controller.setCustomProviderModel('http://b/v1', 'delta');
    expect(controller.get().provider).toBe('openrouter');
    expect(controller.get().customProviders.map((entry) => entry.model)).toEqual(['gamma', 'delta']);
    expect(JSON.parse(localStorage.getItem(GLOBAL_KEY)!).customProviders.map((entry: { model: string }) => entry.model)).toEqual(['gamma', 'delta']);
  });

  it('adopts what a workspace carries and leaves out what it does not', () => {
    const { controller } = fresh();
    controller.adoptWorkspaceSettings('not a record');
    controller.adoptWorkspaceSettings({
      provider: 'openai_compatible',
      customProvider: { endpoint: 'http://w/v1', model: 'wm' },
      customProviders: [{ endpoint: 'http://w/v1', model: 'wm' }],
      model: ' wm ',
      modelContextLength: 8192,
      webSearch: true,
      ttsProvider: 'made/up-voice',
      ttsVoice: ' gb_jane_neutral ',
      sttProvider: 'openai/whisper-1',
    });
    expect(controller.get()).toMatchObject({ provider: 'openai_compatible', model: 'wm', modelContextLength: 8192, webSearch: true, ttsVoice: 'gb_jane_neutral', sttProvider: 'openai/whisper-1' });
    expect(controller.get().customProvider.endpoint).toBe('http://w/v1');
    expect(controller.get().ttsProvider).not.toBe('made/up-voice');
    controller.adoptWorkspaceSettings({ provider: 'openai_compatible', model: 'other' });
    expect(controller.get()).toMatchObject({ provider: 'openai_compatible', model: 'wm' });
  });

  it('tells the page of each change with its scope, and shows one YOLO mode', () => {
    const { controller } = fresh();
    const details = told(() => {
      controller.setSttProvider('openai/whisper-1');
      controller.toggleWebSearch();
      controller.applyRemoteSessionCredentials({ model: 'z-ai/glm-5.1', openRouterApiKey: 'sk-or-x' });
    });
    expect(details.map((detail) => detail.scope)).toEqual(['global', 'tab', 'global']);
    expect(details[0]).toMatchObject({ sttProvider: 'openai/whisper-1', updatedAt: 1000 });
    expect(details[2]).toMatchObject({ model: 'z-ai/glm-5.1', provider: 'openrouter' });
    expect(told(() => controller.load()).map((detail) => detail.scope)).toEqual(['load']);
    expect(controller.store.get().isYoloMode).toBe(false);
    controller.toggleYoloMode();
    expect(controller.store.get().isYoloMode).toBe(true);
    controller.toggleYoloMode();
    controller.activateYoloMode();
    expect(controller.store.get().isYoloMode).toBe(true);
    controller.toggleYoloMode();
    expect(controller.store.get().isYoloMode).toBe(false);
    controller.resendSeat();
    expect(controller.get().openRouterApiKey).toBe('sk-or-x');
  });
});

describe('the settings in local storage', () => {
  afterEach(() => vi.restoreAllMocks());

  it('reads the stored global part when the window starts', () => {
    localStorage.setItem(
      GLOBAL_KEY,
      JSON.stringify({
        provider: 'openai_compatible',
        customProvider: { endpoint: 'http://s/v1', model: 'sm' },
        customProviders: [{ endpoint: 'http://s/v1', model: 'sm' }],
      }),
    );
    const { controller } = fresh();
    expect(controller.get().provider).toBe('openai_compatible');
    expect(controller.get().customProvider.endpoint).toBe('http://s/v1');
    expect(controller.get().customProviders.map((entry) => entry.endpoint)).toEqual(['http://s/v1']);
  });

  it.each(['not json', '[1, 2]', '"text"', 'null'])('reads a stored %s as no stored part', (stored) => {
    const defaults = fresh().controller.get();
    localStorage.setItem(GLOBAL_KEY, stored);
    expect(fresh().controller.get()).toEqual(defaults);
  });

  it('reads a denied storage as unset', () => {
    const defaults = fresh().controller.get();
    localStorage.setItem(GLOBAL_KEY, JSON.stringify({ provider: 'openai_compatible', customProvider: { endpoint: 'http://s/v1', model: 'sm' } }));
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new DOMException('denied', 'SecurityError');
    });
    expect(fresh().controller.get()).toEqual(defaults);
  });

  it('drops the legacy version key with a stored write and keeps it when the write is refused', () => {
    localStorage.setItem(LEGACY_VERSION_KEY, '3');
    const { controller } = fresh();
    const setItem = vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    expect(() => controller.setOpenAICompatibleProvider({ endpoint: 'http://a/v1', model: 'alpha' })).not.toThrow();
    expect(localStorage.getItem(LEGACY_VERSION_KEY)).toBe('3');
    expect(controller.get()).toMatchObject({ provider: 'openai_compatible', model: 'alpha' });
    setItem.mockRestore();
    controller.setOpenAICompatibleProvider({ endpoint: 'http://b/v1', model: 'beta' });
    expect(localStorage.getItem(LEGACY_VERSION_KEY)).toBeNull();
    expect(JSON.parse(localStorage.getItem(GLOBAL_KEY)!).customProvider.endpoint).toBe('http://b/v1');
  });
});
