// Settings that arrive whole from elsewhere: a desktop window's session credentials handed
// to a remote page, and the settings a workspace carries.
import { normalizeCustomProviders, normalizeEntry } from './endpoints';
import { isObject, text, type SettingsCore } from './settingsCore';
import { defaultTabPart, GLOBAL_KEY, normalizeLlmSettings, storedGlobalPart, tabFieldsOf, withoutTabFields, type Part } from './settingsRecord';
import { writeLocalText, writeSession } from './settingsStorage';
import { findTtsModel } from './speechTables';
import type { LlmSettings } from './types';

export function applyRemoteCredentials(core: SettingsCore, given: Record<string, unknown>): LlmSettings {
  const { current, now } = core;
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
  core.syncKeys(global);
  writeLocalText(GLOBAL_KEY, JSON.stringify(storedGlobalPart(global)));
  writeSession(core.tabKey, JSON.stringify(tab));
  core.apply(global, tab, 'global');
  return current();
}

/** Adopts the settings a workspace carries. */
export function adoptWorkspaceSettings(core: SettingsCore, raw: unknown): void {
  if (!isObject(raw)) return;
  const endpoints = normalizeCustomProviders(raw.customProviders);
  const entry = normalizeEntry(raw.customProvider);
  const carries = Boolean(entry.endpoint) || endpoints.length > 0;
  core.updateGlobal((g) => {
    const next: Part = { ...g };
    if (raw.provider === 'openai_compatible' && carries) next.provider = 'openai_compatible';
    if (carries) {
      next.customProvider = entry;
      next.customProviders = endpoints;
    }
    if (typeof raw.sttProvider === 'string') next.sttProvider = raw.sttProvider;
    return next;
  });
  core.updateTab((t) => {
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
}
