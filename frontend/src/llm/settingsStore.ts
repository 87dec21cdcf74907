// The window's LLM settings store: loads both stored parts, applies every change (normalising,
// storing, pushing the provider seat and the house-tool seating to the core, telling the page), and
// follows the writes of other windows. The React provider (LlmProvider.tsx) wraps one of these.
import { currentWindowLabel, invokeCore, isDesktopShell } from '../core/bridge';
import { createStore, type Store } from '../core/store';
import { accountIdToken } from './account';
import { DEFAULT_MODEL, findCatalogModel } from './catalog';
import { chatModelPreferences, type ChatModelPreferenceStore } from './chatModelPreference';
import { EMPTY_ENTRY, entryKey, normalizeCustomProviders, normalizeEntry } from './endpoints';
import { joinKeys, keysOfPart, readProviderKeys, storeProviderKey, type ProviderKeys } from './keyVault';
import { buildProviderRecord } from './providerRecord';
import {
  defaultGlobalPart,
  defaultTabPart,
  GLOBAL_KEY,
  LEGACY_VERSION_KEY,
  migratePart,
  normalizeLlmSettings,
  parsePart,
  readTabId,
  sessionCredentials,
  storedGlobalPart,
  TAB_KEY_PREFIX,
  tabFieldsOf,
  withoutTabFields,
  type Part,
} from './settingsRecord';
import { preferenceSetters, type PartUpdate, type PreferenceSetters } from './settingsPreferences';
import { findTtsModel } from './speechTables';
import { setYoloAll, yoloSwitch } from './yoloSwitch';
import type { CustomProviderEntry, LlmSettings } from './types';

export const SETTINGS_UPDATED_EVENT = 'vantor:llm-settings-updated';

export interface LlmSettingsState {
  llmSettings: LlmSettings;
  isYoloMode: boolean;
}

type Scope = 'global' | 'tab' | 'load';

const text = (value: unknown) => (typeof value === 'string' ? value.trim() : '');
const isObject = (value: unknown): value is Record<string, unknown> => value !== null && typeof value === 'object' && !Array.isArray(value);

function readSession(key: string): string | null {
  try {
    return window.sessionStorage.getItem(key);
  } catch {
    return null;
  }
}
function writeSession(key: string, value: string): void {
  try {
    window.sessionStorage.setItem(key, value);
  } catch {
    // Storage full or denied.
  }
}
function readLocalText(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}
function writeLocalText(key: string, value: string): void {
  try {
    window.localStorage.setItem(key, value);
    window.localStorage.removeItem(LEGACY_VERSION_KEY);
  } catch {
    // Storage full or denied.
  }
}

export interface LlmSettingsController extends PreferenceSetters {
  store: Store<LlmSettingsState>;
  get(): LlmSettings;
  load(): void;
  /** Reads the held keys from the core and joins them into the record. */
  loadKeys(): Promise<void>;
  setOpenRouterApiKey(key: string): void;
  clearOpenRouterApiKey(): void;
  useOpenRouterProvider(): void;
  setOpenAICompatibleProvider(entry: Partial<CustomProviderEntry>): void;
  setActiveModelProvider(key: string): boolean;
  setCustomProviderModel(key: string, model: string, options?: { contextLength?: number | null }): boolean;
  clearCustomProvider(key: string): boolean;
  setLLMModel(model: string, options?: { contextLength?: number | null }): boolean;
  setToolResultLane(value: unknown): void;
  setQualityGateEnabled(value: unknown): void;
  setTriageMode(value: unknown): void;
  toggleReasoning(): void;
  applyRemoteSessionCredentials(record: Record<string, unknown>): LlmSettings;
  toggleYoloMode(): void;
  activateYoloMode(): void;
  /** Adopts the settings a workspace carries. */
  adoptWorkspaceSettings(settings: unknown): void;
  /** A storage event's new value of the global part. */
  receiveGlobal(value: string | null): void;
  /** Sends the session credentials and the provider seat again. */
  resendSeat(): void;
}

export function createLlmSettingsController(options: { preferences?: ChatModelPreferenceStore; now?: () => number } = {}): LlmSettingsController {
  const preferences = options.preferences ?? chatModelPreferences;
  const now = options.now ?? Date.now;
  const tabId = readTabId();
  const tabKey = TAB_KEY_PREFIX + tabId;

  let globalPart: Part = defaultGlobalPart();
  let tabPart: Part = defaultTabPart();
  let mark = 0;
  let keys: ProviderKeys = {};
  // The keys changed in this window while the held keys are being read: they win over the read,
  // which may have started before they were stored.
  let keysChangedDuringRead: ProviderKeys | null = null;
  const store = createStore<LlmSettingsState>({ llmSettings: normalizeLlmSettings({}), isYoloMode: false });

  const current = () => store.get().llmSettings;

  const pushSeat = (record: LlmSettings) => {
    if (!isDesktopShell()) return;
    void accountIdToken()
      .catch(() => '')
      .then((idToken) => invokeCore('vantor_host_provider_set', { llm: buildProviderRecord(record, {}, { idToken }) }))
      .catch(() => {});
  };
  const pushCredentials = (record: LlmSettings) => {
    if (!isDesktopShell()) return;
    invokeCore('gateway_set_session_credentials', { credentials: sessionCredentials(record), windowLabel: currentWindowLabel() || 'main' }).catch(() => {});
  };

  const apply = (global: Part, tab: Part, scope: Scope) => {
    const record = normalizeLlmSettings({ ...global, ...tab }, current().model || DEFAULT_MODEL);
    globalPart = global;
    tabPart = tab;
    mark = Math.max(mark, typeof global.updatedAt === 'number' ? global.updatedAt : 0);
    if (isDesktopShell()) {
      const tools = record.houseTools;
      invokeCore('vantor_house_tool_seating_set', {
        request: { whiteboard: tools.whiteboard !== false, snippets: tools.snippets !== false, browser: tools.browser !== false },
      }).catch(() => {});
      pushSeat(record);
    }
    if (typeof window !== 'undefined') {
      window.dispatchEvent(
        new CustomEvent(SETTINGS_UPDATED_EVENT, {
          detail: {
            scope,
            provider: record.provider,
            model: record.model,
            customProvider: record.customProvider,
            customProviders: record.customProviders,
            modelContextLength: record.modelContextLength,
            maxContextTokens: record.maxContextTokens,
            webSearch: record.webSearch,
            toolResultLane: record.toolResultLane,
            ttsEnabled: record.ttsEnabled,
            ttsAutoPlay: record.ttsAutoPlay,
            ttsProvider: record.ttsProvider,
            ttsVoice: record.ttsVoice,
            sttProvider: record.sttProvider,
            updatedAt: record.updatedAt,
          },
        }),
      );
    }
    store.publish({ ...store.get(), llmSettings: record });
    pushCredentials(record);
    pushSeat(record);
  };

  /** Writes the keys that changed to the core's key store. */
  const syncKeys = (part: Part) => {
    const next = keysOfPart(part);
    for (const name of new Set([...Object.keys(keys), ...Object.keys(next)])) {
      if ((keys[name] ?? '') === (next[name] ?? '')) continue;
      storeProviderKey(name, next[name] ?? '').catch(() => console.warn('[llm-settings] Failed to store a provider key.'));
      if (keysChangedDuringRead) keysChangedDuringRead[name] = next[name] ?? '';
    }
    keys = next;
  };

  const updateGlobal = (update: PartUpdate) => {
    const merged = typeof update === 'function' ? update({ ...globalPart }) : update;
    const part: Part = { ...withoutTabFields(merged), updatedAt: now() };
    syncKeys(part);
    writeLocalText(GLOBAL_KEY, JSON.stringify(storedGlobalPart(part)));
    apply(part, tabPart, 'global');
  };
  const updateTab = (update: PartUpdate) => {
    const merged = typeof update === 'function' ? update({ ...tabPart }) : update;
    const part: Part = { ...tabFieldsOf(merged), updatedAt: now() };
    writeSession(tabKey, JSON.stringify(part));
    apply(globalPart, part, 'tab');
  };

  const entriesOf = () => current().customProviders;
  const activeOf = () => current().customProvider ?? EMPTY_ENTRY;

  const controller: LlmSettingsController = {
    store,
    get: current,
    load() {
      const storedGlobal = parsePart(readLocalText(GLOBAL_KEY));
      const storedTab = parsePart(readSession(tabKey));
      const global = joinKeys(migratePart(storedGlobal ? withoutTabFields(storedGlobal) : defaultGlobalPart()), keys);
      let tab: Part = { ...defaultTabPart(), ...tabFieldsOf(migratePart(storedTab ?? {})) };
      const tabModel = text(tab.model);
      if (tabModel && tabModel !== DEFAULT_MODEL) {
        const custom = global.provider === 'openai_compatible' || (storedTab as Part | null)?.provider === 'openai_compatible';
        const active = normalizeEntry(global.customProvider);
        preferences.seedGlobalFromTab({
          model: tabModel,
          modelContextLength: tab.modelContextLength as number | null,
          provider: custom ? 'openai_compatible' : 'openrouter',
          providerId: global.provider === 'openai_compatible' ? entryKey(active.endpoint ? active : normalizeCustomProviders(global.customProviders)[0]) : 'openrouter',
        });
      }
      const pref = preferences.getChatModelPreference('');
      tab = { ...tab, model: pref.model };
      if (pref.modelContextLength !== null) tab.modelContextLength = pref.modelContextLength;
      apply(global, tab, 'load');
    },
    async loadKeys() {
      keysChangedDuringRead = {};
      let held: ProviderKeys = {};
      try {
        held = await readProviderKeys();
      } catch {
        // Unread, the held keys are as this window last knew them.
        held = { ...keys };
      }
      const changed = keysChangedDuringRead ?? {};
      keysChangedDuringRead = null;
      keys = { ...held, ...changed };
      for (const name of Object.keys(keys)) if (!keys[name]) delete keys[name];
      apply(joinKeys(globalPart, keys), tabPart, 'load');
    },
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
        controller.useOpenRouterProvider();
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
    ...preferenceSetters(updateGlobal, updateTab, current, () => controller),
    setToolResultLane() {},
    setQualityGateEnabled() {},
    setTriageMode() {},
    toggleReasoning() {},
    applyRemoteSessionCredentials(given) {
      const model = text(given.model);
      if (!model) throw new Error('Desktop window has no active model selected.');
      const key = text(given.openRouterApiKey) || current().openRouterApiKey.trim();
      const record = normalizeLlmSettings({
        ...normalizeLlmSettings({}),
        ...given,
        openRouterApiKey: key,
        model,
        provider: given.provider === 'openai_compatible' ? 'openai_compatible' : 'openrouter',
        updatedAt: now(),
      });
      const global: Part = { ...withoutTabFields(record as unknown as Part), updatedAt: now() };
      const tab: Part = { ...defaultTabPart(), ...tabFieldsOf(record as unknown as Part), model, updatedAt: now() };
      syncKeys(global);
      writeLocalText(GLOBAL_KEY, JSON.stringify(storedGlobalPart(global)));
      writeSession(tabKey, JSON.stringify(tab));
      apply(global, tab, 'global');
      return current();
    },
    toggleYoloMode() {
      const next = !store.get().isYoloMode;
      setYoloAll(next);
      store.publish({ ...store.get(), isYoloMode: next });
    },
    activateYoloMode() {
      setYoloAll(true);
      store.publish({ ...store.get(), isYoloMode: true });
    },
    adoptWorkspaceSettings(raw) {
      if (!isObject(raw)) return;
      const endpoints = normalizeCustomProviders(raw.customProviders);
      const entry = normalizeEntry(raw.customProvider);
      const carries = Boolean(entry.endpoint) || endpoints.length > 0;
      updateGlobal((g) => {
        const next: Part = { ...g };
        if (raw.provider === 'openai_compatible' && carries) next.provider = 'openai_compatible';
        if (carries) {
          next.customProvider = entry;
          next.customProviders = endpoints;
        }
        if (typeof raw.sttProvider === 'string') next.sttProvider = raw.sttProvider;
        return next;
      });
      updateTab((t) => {
        const next: Part = { ...t };
        const named = raw.provider === 'openrouter' || (raw.provider === 'openai_compatible' && carries);
        if (named && text(raw.model)) next.model = text(raw.model);
        if (raw.modelContextLength !== undefined && raw.modelContextLength !== null) next.modelContextLength = raw.modelContextLength;
        if (raw.maxContextTokens !== undefined && raw.maxContextTokens !== null) next.maxContextTokens = raw.maxContextTokens;
        for (const field of ['webSearch', 'toolResultLane', 'ttsEnabled', 'ttsAutoPlay'] as const) {
          if (raw[field] !== undefined && raw[field] !== null) next[field] = raw[field];
        }
        if (typeof raw.ttsProvider === 'string' && findTtsModel(raw.ttsProvider)) next.ttsProvider = raw.ttsProvider;
        if (text(raw.ttsVoice)) next.ttsVoice = text(raw.ttsVoice);
        return next;
      });
    },
    receiveGlobal(value) {
      if (value === null) return;
      let parsed: unknown;
      try {
        parsed = JSON.parse(value);
      } catch (error) {
        console.warn('Failed to sync LLM settings:', error);
        return;
      }
      if (!isObject(parsed)) return;
      const updatedAt = typeof parsed.updatedAt === 'number' ? parsed.updatedAt : 0;
      if (mark > 0 && updatedAt === 0) return;
      if (updatedAt <= mark) return;
      const part = withoutTabFields(migratePart(parsed));
      apply(joinKeys(part, keys), tabPart, 'global');
      // Keys another window stored reach this one through the core.
      void readProviderKeys()
        .then((held) => {
          keys = held;
          apply(joinKeys(globalPart, keys), tabPart, 'global');
        })
        .catch(() => {});
    },
    resendSeat() {
      pushCredentials(current());
      pushSeat(current());
    },
  };
  return controller;
}

/** Whether a YOLO flag of the switch and the store agree; the store's flag shows one mode for the window. */
export const yoloFor = (chatId: string) => yoloSwitch.isChatYolo(chatId);
