import { afterEach, describe, expect, it } from 'vitest';

import { createChatModelPreferenceStore } from '../../src/llm/chatModelPreference';
import { normalizeLlmSettings, sessionCredentials } from '../../src/llm/settingsRecord';
import { createLlmSettingsController } from '../../src/llm/settingsStore';
import { settle } from '../support/scriptedShell';
import { installDesktop, type ScriptedDesktop } from './desktopGateway';

let desktop: ScriptedDesktop | null = null;
afterEach(() => {
  desktop?.shell.uninstall();
  desktop = null;
  localStorage.clear();
  sessionStorage.clear();
});

const endpoint = { id: 'http://127.0.0.1:8080/v1', endpoint: 'http://127.0.0.1:8080/v1', model: 'local-model' };

describe('session credentials', () => {
  it.each([
    ['a model without a key', {}, null],
    ['a blank OpenRouter key', { openRouterApiKey: '   ' }, null],
    ['an OpenRouter key', { openRouterApiKey: ' sk-or-1 ' }, 'openrouter'],
    ['OpenRouter with only a custom endpoint', { customProviders: [endpoint] }, 'openrouter'],
    ['an OpenAI-compatible provider with an endpoint', { provider: 'openai_compatible', customProvider: endpoint, model: 'local-model' }, 'openai_compatible'],
    ['an OpenAI-compatible provider without an endpoint', { provider: 'openai_compatible', openRouterApiKey: 'sk-or-1', model: 'x' }, null],
  ])('for %s', (_name, raw, provider) => {
    const credentials = sessionCredentials(normalizeLlmSettings(raw));
    if (provider === null) expect(credentials).toBeNull();
    else expect(credentials).toMatchObject({ provider });
  });

  it('sends trimmed texts, and null or false for what is missing', () => {
    const settings = { ...normalizeLlmSettings({ openRouterApiKey: ' sk-or-1 ' }), ttsVoice: ' eve ', ttsProvider: '', sttProvider: ' ' };
    expect(sessionCredentials(settings)).toMatchObject({
      openRouterApiKey: 'sk-or-1',
      ttsVoice: 'eve',
      ttsProvider: null,
      sttProvider: null,
      webSearch: false,
      ttsEnabled: false,
      ttsAutoPlay: false,
    });
  });

  it.each<[string, number | null, number | null]>([
    ['whole counts as they are', 128000, 64000],
    ['a fraction cut to its whole part', 131072.5, 80000.9],
    ['none as null', null, null],
  ])('sends the token counts as whole numbers: %s', (_name, length, budget) => {
    const settings = { ...normalizeLlmSettings({ openRouterApiKey: 'sk-or-1' }), modelContextLength: length, maxContextTokens: budget };
    expect(sessionCredentials(settings)).toMatchObject({
      modelContextLength: length === null ? null : Math.floor(length),
      maxContextTokens: budget === null ? null : Math.floor(budget),
    });
  });

  it('pushes null for a window without a key, then the credentials once a key is entered', async () => {
    desktop = installDesktop();
    const controller = createLlmSettingsController({ preferences: createChatModelPreferenceStore() });
    controller.load();
    await settle();
    expect(desktop.credentialPushes.at(-1)).toEqual({ credentials: null, windowLabel: 'main' });
    controller.setOpenRouterApiKey('sk-or-typed');
    await settle();
    expect(desktop.credentialPushes.at(-1)).toMatchObject({ credentials: { provider: 'openrouter', openRouterApiKey: 'sk-or-typed' }, windowLabel: 'main' });
  });

  it('leaves the device secret alone when the settings rewrite their keys', async () => {
    desktop = installDesktop();
    desktop.vault['remote-control:tunnel-1'] = 'device-secret';
    desktop.vault.openrouter = 'sk-or-old';
    const controller = createLlmSettingsController({ preferences: createChatModelPreferenceStore() });
    controller.load();
    await controller.loadKeys();
    controller.setOpenRouterApiKey('');
    await settle();
    expect(desktop.vault).toEqual({ 'remote-control:tunnel-1': 'device-secret' });
  });

  it('keeps a key typed while the held keys are still being read', async () => {
    const typed = 'sk-or-typed';
    desktop = installDesktop();
    desktop.vault.openrouter = 'sk-or-old';
    const controller = createLlmSettingsController({ preferences: createChatModelPreferenceStore() });
    controller.load();
    const loading = controller.loadKeys();
    controller.setOpenRouterApiKey(typed);
    await loading;
    await settle();
    expect(controller.get().openRouterApiKey).toBe(typed);
    expect(desktop.vault.openrouter).toBe(typed);
  });
});
