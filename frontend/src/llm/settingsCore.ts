// The heart of the settings store: the two parts as last applied, the held keys, and the
// one road every change takes (normalising, storing, pushing the provider seat and the
// house-tool seating to the core, telling the page).
import { currentWindowLabel, invokeCore, isDesktopShell } from '../core/bridge';
import { createStore, type Store } from '../core/store';
import { accountIdToken } from './account';
import { DEFAULT_MODEL } from './catalog';
import { keysOfPart, storeProviderKey, type ProviderKeys } from './keyVault';
import { buildProviderRecord } from './providerRecord';
import {
  defaultGlobalPart,
  defaultTabPart,
  GLOBAL_KEY,
  normalizeLlmSettings,
  sessionCredentials,
  storedGlobalPart,
  tabFieldsOf,
  withoutTabFields,
  type Part,
} from './settingsRecord';
import type { PartUpdate } from './settingsPreferences';
import { writeLocalText, writeSession } from './settingsStorage';
import type { LlmSettings } from './types';

export const SETTINGS_UPDATED_EVENT = 'vantor:llm-settings-updated';

export interface LlmSettingsState {
  llmSettings: LlmSettings;
  isYoloMode: boolean;
}

export type Scope = 'global' | 'tab' | 'load';

export const text = (value: unknown) => (typeof value === 'string' ? value.trim() : '');
export const isObject = (value: unknown): value is Record<string, unknown> => value !== null && typeof value === 'object' && !Array.isArray(value);

export interface SettingsParts {
  globalPart: Part;
  tabPart: Part;
  mark: number;
  keys: ProviderKeys;
  // The keys changed in this window while the held keys are being read: they win over the read,
  // which may have started before they were stored.
  keysChangedDuringRead: ProviderKeys | null;
}

export interface SettingsCore {
  store: Store<LlmSettingsState>;
  parts: SettingsParts;
  now: () => number;
  tabKey: string;
  current(): LlmSettings;
  pushSeat(record: LlmSettings): void;
  pushCredentials(record: LlmSettings): void;
  apply(global: Part, tab: Part, scope: Scope): void;
  /** Writes the keys that changed to the core's key store. */
  syncKeys(part: Part): void;
  updateGlobal(update: PartUpdate): void;
  updateTab(update: PartUpdate): void;
}

/** What the page is told of a settings change. */
function updatedDetail(record: LlmSettings, scope: Scope) {
  return {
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
  };
}

export function createSettingsCore(now: () => number, tabKey: string): SettingsCore {
  const parts: SettingsParts = { globalPart: defaultGlobalPart(), tabPart: defaultTabPart(), mark: 0, keys: {}, keysChangedDuringRead: null };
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
    parts.globalPart = global;
    parts.tabPart = tab;
    parts.mark = Math.max(parts.mark, typeof global.updatedAt === 'number' ? global.updatedAt : 0);
    if (isDesktopShell()) {
      const tools = record.houseTools;
      invokeCore('vantor_house_tool_seating_set', {
        request: { whiteboard: tools.whiteboard !== false, snippets: tools.snippets !== false, browser: tools.browser !== false },
      }).catch(() => {});
      pushSeat(record);
    }
    if (typeof window !== 'undefined') {
      window.dispatchEvent(new CustomEvent(SETTINGS_UPDATED_EVENT, { detail: updatedDetail(record, scope) }));
    }
    store.publish({ ...store.get(), llmSettings: record });
    pushCredentials(record);
    pushSeat(record);
  };

  const syncKeys = (part: Part) => {
    const next = keysOfPart(part);
    for (const name of new Set([...Object.keys(parts.keys), ...Object.keys(next)])) {
      if ((parts.keys[name] ?? '') === (next[name] ?? '')) continue;
      storeProviderKey(name, next[name] ?? '').catch(() => console.warn('[llm-settings] Failed to store a provider key.'));
      if (parts.keysChangedDuringRead) parts.keysChangedDuringRead[name] = next[name] ?? '';
    }
    parts.keys = next;
  };

  const updateGlobal = (update: PartUpdate) => {
    const merged = typeof update === 'function' ? update({ ...parts.globalPart }) : update;
    const part: Part = { ...withoutTabFields(merged), updatedAt: now() };
    syncKeys(part);
    writeLocalText(GLOBAL_KEY, JSON.stringify(storedGlobalPart(part)));
    apply(part, parts.tabPart, 'global');
  };
  const updateTab = (update: PartUpdate) => {
    const merged = typeof update === 'function' ? update({ ...parts.tabPart }) : update;
    const part: Part = { ...tabFieldsOf(merged), updatedAt: now() };
    writeSession(tabKey, JSON.stringify(part));
    apply(parts.globalPart, part, 'tab');
  };

  return { store, parts, now, tabKey, current, pushSeat, pushCredentials, apply, syncKeys, updateGlobal, updateTab };
}
