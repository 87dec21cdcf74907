// Reading the settings in: both stored parts at the window's start, the keys the core holds,
// and the global part another window wrote.
import { readLocal } from '../core/storage';
import { DEFAULT_MODEL } from './catalog';
import type { ChatModelPreferenceStore } from './chatModelPreference';
import { entryKey, normalizeCustomProviders, normalizeEntry } from './endpoints';
import { joinKeys, readProviderKeys, type ProviderKeys } from './keyVault';
import { isObject, text, type SettingsCore } from './settingsCore';
import { defaultGlobalPart, defaultTabPart, GLOBAL_KEY, migratePart, parsePart, tabFieldsOf, withoutTabFields, type Part } from './settingsRecord';
import { readSession } from './settingsStorage';

export function loadStoredSettings(core: SettingsCore, preferences: ChatModelPreferenceStore): void {
  const storedGlobal = parsePart(readLocal(GLOBAL_KEY));
  const storedTab = parsePart(readSession(core.tabKey));
  const global = joinKeys(migratePart(storedGlobal ? withoutTabFields(storedGlobal) : defaultGlobalPart()), core.parts.keys);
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
  core.apply(global, tab, 'load');
}

/** Reads the held keys from the core and joins them into the record. */
export async function loadHeldKeys(core: SettingsCore): Promise<void> {
  const { parts } = core;
  parts.keysChangedDuringRead = {};
  let held: ProviderKeys = {};
  try {
    held = await readProviderKeys();
  } catch {
    // Unread, the held keys are as this window last knew them.
    held = { ...parts.keys };
  }
  const changed = parts.keysChangedDuringRead ?? {};
  parts.keysChangedDuringRead = null;
  parts.keys = { ...held, ...changed };
  for (const name of Object.keys(parts.keys)) if (!parts.keys[name]) delete parts.keys[name];
  core.apply(joinKeys(parts.globalPart, parts.keys), parts.tabPart, 'load');
}

/** A storage event's new value of the global part. */
export function receiveGlobalPart(core: SettingsCore, value: string | null): void {
  const { parts } = core;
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
  if (parts.mark > 0 && updatedAt === 0) return;
  if (updatedAt <= parts.mark) return;
  const part = withoutTabFields(migratePart(parsed));
  core.apply(joinKeys(part, parts.keys), parts.tabPart, 'global');
  // Keys another window stored reach this one through the core.
  void readProviderKeys()
    .then((held) => {
      parts.keys = held;
      core.apply(joinKeys(parts.globalPart, parts.keys), parts.tabPart, 'global');
    })
    .catch(() => {});
}
