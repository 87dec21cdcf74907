// The settings of which provider and model the window talks to: the OpenRouter key, the
// OpenAI-compatible endpoints, the active one, and the chosen model.
import { findCatalogModel } from './catalog';
import type { ChatModelPreferenceStore } from './chatModelPreference';
import { EMPTY_ENTRY, entryKey, normalizeEntry } from './endpoints';
import { text, type SettingsCore } from './settingsCore';
import type { CustomProviderEntry } from './types';

export interface ProviderSetters {
  setOpenRouterApiKey(key: string): void;
  clearOpenRouterApiKey(): void;
  useOpenRouterProvider(): void;
  setOpenAICompatibleProvider(entry: Partial<CustomProviderEntry>): void;
  setActiveModelProvider(key: string): boolean;
  setCustomProviderModel(key: string, model: string, options?: { contextLength?: number | null }): boolean;
  clearCustomProvider(key: string): boolean;
  setLLMModel(model: string, options?: { contextLength?: number | null }): boolean;
}

export function providerSetters(core: SettingsCore, preferences: ChatModelPreferenceStore, self: () => Pick<ProviderSetters, 'useOpenRouterProvider'>): ProviderSetters {
  const { current, updateGlobal, updateTab } = core;
  const entriesOf = () => current().customProviders;
  const activeOf = () => current().customProvider ?? EMPTY_ENTRY;
  return {
    setOpenRouterApiKey(key) {
      updateGlobal((g) => ({ ...g, provider: 'openrouter', openRouterApiKey: text(key) }));
    },
    clearOpenRouterApiKey() {
      updateGlobal((g) => ({ ...g, openRouterApiKey: '' }));
    },
    useOpenRouterProvider() {
      updateGlobal((g) => ({ ...g, provider: 'openrouter' }));
    },
    setOpenAICompatibleProvider(raw) {
      const entry = normalizeEntry(raw);
      const key = entryKey(entry);
      updateGlobal((g) => ({
        ...g,
        provider: 'openai_compatible',
        customProvider: entry,
        customProviders: [...entriesOf().filter((e) => entryKey(e) !== key), entry],
      }));
      updateTab((t) => ({ ...t, model: entry.model || '', modelContextLength: null }));
    },
    setActiveModelProvider(key) {
      if (key === 'openrouter') {
        self().useOpenRouterProvider();
        return true;
      }
      const entry = entriesOf().find((e) => entryKey(e) === key);
      if (!entry) return false;
      updateGlobal((g) => ({ ...g, provider: 'openai_compatible', customProvider: entry }));
      updateTab((t) => ({ ...t, model: entry.model || '', modelContextLength: null }));
      return true;
    },
    setCustomProviderModel(key, model, opts = {}) {
      const trimmed = text(model);
      const found = entriesOf().find((e) => entryKey(e) === key);
      updateGlobal((g) => {
        const list = entriesOf().map((e) => (entryKey(e) === key ? { ...e, model: trimmed } : e));
        const updated = list.find((e) => entryKey(e) === key);
        return { ...g, customProviders: list, ...(updated ? { customProvider: updated } : {}) };
      });
      if (found && current().provider === 'openai_compatible') {
        updateTab((t) => ({ ...t, model: trimmed, modelContextLength: opts.contextLength ?? null }));
      }
      return true;
    },
    clearCustomProvider(key) {
      if (!text(key)) return false;
      const wasActive = entryKey(activeOf()) === key;
      const remaining = entriesOf().filter((e) => entryKey(e) !== key);
      if (!wasActive) {
        updateGlobal((g) => ({ ...g, customProviders: remaining }));
        return true;
      }
      const next = remaining[0] ?? { ...EMPTY_ENTRY };
      updateGlobal((g) => ({ ...g, customProviders: remaining, customProvider: next, provider: next.endpoint ? 'openai_compatible' : 'openrouter' }));
      updateTab((t) => ({ ...t, model: next.model || '', modelContextLength: null }));
      return true;
    },
    setLLMModel(model, opts = {}) {
      const settings = current();
      const contextLength = opts.contextLength ?? null;
      if (settings.provider === 'openai_compatible') {
        const trimmed = text(model);
        updateTab((t) => ({ ...t, model: trimmed, modelContextLength: contextLength }));
        preferences.setGlobalChatModelPreference({ model: trimmed, modelContextLength: contextLength, provider: 'openai_compatible', providerId: entryKey(activeOf()) });
        return true;
      }
      const row = findCatalogModel(model);
      if (!row) {
        console.warn('[llm-settings] rejected unknown OpenRouter model:', model);
        return false;
      }
      updateTab((t) => ({ ...t, model: row.value, modelContextLength: contextLength }));
      preferences.setGlobalChatModelPreference({ model: row.value, modelContextLength: contextLength, provider: 'openrouter', providerId: 'openrouter' });
      return true;
    },
  };
}
