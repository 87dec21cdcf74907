// The settings a user sets one at a time: the context budget, speech to
// text, web search, the house tools, reading replies aloud, the done chime,
// the favourite models and each model's performance mode.
import { canonicalModelId, findCatalogModel, normalizePerformanceMode, performanceModeOf } from './catalog';
import { clampVolume, type Part } from './settingsRecord';
import { DONE_CHIMES, findSttModel, findTtsModel, DEFAULT_STT_PROVIDER, voiceFor } from './speechTables';
import type { HouseTools, LlmSettings } from './types';

export type PartUpdate = Part | ((current: Part) => Part);

export interface PreferenceSetters {
  setMaxContextTokens(n: number): void;
  setSttProvider(id: string): void;
  toggleWebSearch(): void;
  setHouseToolEnabled(id: keyof HouseTools | string, on: boolean): void;
  setTtsSettings(settings: { ttsEnabled?: boolean; ttsAutoPlay?: boolean; ttsProvider?: string; ttsVoice?: string }): void;
  setDoneChimeSettings(settings: { doneChimeEnabled?: boolean; doneChimeId?: string; doneChimeVolume?: number; doneChimeCustomDataUrl?: string }): void;
  toggleFavoriteModel(model: string, endpointKey?: string): void;
  setModelPerformanceMode(model: string, mode?: string): boolean;
  toggleModelPerformanceFast(model?: string): boolean;
}

const text = (value: unknown) => (typeof value === 'string' ? value.trim() : '');

export function preferenceSetters(
  updateGlobal: (update: PartUpdate) => void,
  updateTab: (update: PartUpdate) => void,
  current: () => LlmSettings,
  self: () => Pick<PreferenceSetters, 'setModelPerformanceMode'>,
): PreferenceSetters {
  return {
  setMaxContextTokens(n) {
    updateTab((t) => ({ ...t, maxContextTokens: n, contextBudgetMode: n > 0 ? 'custom' : 'auto' }));
  },
  setSttProvider(id) {
    updateGlobal((g) => ({ ...g, sttProvider: findSttModel(id) ? id : DEFAULT_STT_PROVIDER }));
  },
  toggleWebSearch() {
    updateTab((t) => ({ ...t, webSearch: !(current().webSearch === true) }));
  },
  setHouseToolEnabled(id, on) {
    if (!text(id)) return;
    updateGlobal((g) => ({ ...g, houseTools: { ...current().houseTools, [id]: on } }));
  },
  setTtsSettings(given) {
    updateTab((t) => {
      const next: Part = { ...t };
      if (typeof given.ttsEnabled === 'boolean') next.ttsEnabled = given.ttsEnabled;
      if (typeof given.ttsAutoPlay === 'boolean') next.ttsAutoPlay = given.ttsAutoPlay;
      if (given.ttsProvider && findTtsModel(given.ttsProvider)) next.ttsProvider = given.ttsProvider;
      const row = findTtsModel(text(next.ttsProvider)) ?? findTtsModel(current().ttsProvider)!;
      next.ttsVoice = voiceFor(row, given.ttsVoice);
      return next;
    });
  },
  setDoneChimeSettings(given) {
    updateGlobal((g) => {
      const next: Part = { ...g };
      if (typeof given.doneChimeEnabled === 'boolean') next.doneChimeEnabled = given.doneChimeEnabled;
      if (given.doneChimeId === 'custom' || DONE_CHIMES.some((c) => c.id === given.doneChimeId)) next.doneChimeId = given.doneChimeId;
      if (typeof given.doneChimeVolume === 'number') next.doneChimeVolume = clampVolume(given.doneChimeVolume);
      if (typeof given.doneChimeCustomDataUrl === 'string') next.doneChimeCustomDataUrl = given.doneChimeCustomDataUrl;
      return next;
    });
  },
  toggleFavoriteModel(model, endpointKey = 'openrouter') {
    const trimmed = text(model);
    if (!trimmed) return;
    if (endpointKey === 'openrouter' && !findCatalogModel(trimmed)) return;
    const favorite = endpointKey === 'openrouter' ? canonicalModelId(trimmed) : `${endpointKey}::${trimmed}`;
    const list = current().favoriteModels;
    updateGlobal((g) => ({ ...g, favoriteModels: list.includes(favorite) ? list.filter((f) => f !== favorite) : [...list, favorite] }));
  },
  setModelPerformanceMode(model, mode = 'default') {
    const row = findCatalogModel(model);
    if (!row) return false;
    const normalized = normalizePerformanceMode(row.value, mode);
    const modes = { ...current().modelPerformanceMode };
    if (normalized === 'default') delete modes[row.value];
    else modes[row.value] = normalized;
    updateGlobal((g) => ({ ...g, modelPerformanceMode: modes }));
    return true;
  },
  toggleModelPerformanceFast(model = current().model) {
    const row = findCatalogModel(model);
    if (!row?.performance?.fast) return false;
    const fast = performanceModeOf(current(), row.value) === 'fast';
    return self().setModelPerformanceMode(row.value, fast ? 'default' : 'fast');
  },
  };
}
