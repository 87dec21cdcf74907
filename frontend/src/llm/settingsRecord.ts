// The settings record: defaults, normalisation, and its two stored parts (global in local storage,
// per page instance in session storage). Provider keys are never part of the stored JSON.
import { DEFAULT_MODEL, canonicalModelId, findCatalogModel, normalizePerformanceMode } from './catalog';
import { EMPTY_ENTRY, entryKey, normalizeCustomProviders, normalizeEntry } from './endpoints';
import { DEFAULT_DONE_CHIME, DEFAULT_STT_PROVIDER, DEFAULT_TTS_PROVIDER, DEFAULT_TTS_VOICE, DONE_CHIMES, findSttModel, findTtsModel, TTS_MODELS, voiceFor } from './speechTables';
import type { CommandArgs } from '../core/bridge';
import type { HouseTools, LlmSettings } from './types';

export const GLOBAL_KEY = 'vantor:llm-settings';
export const LEGACY_VERSION_KEY = 'vantor:llm-settings-version';
export const TAB_KEY_PREFIX = 'vantor:llm-tab-settings:';
export const TAB_SCOPE_KEY = 'vantor:workspace-brain-tab-scope';

export const TAB_FIELDS = [
  'model',
  'modelContextLength',
  'maxContextTokens',
  'contextBudgetMode',
  'webSearch',
  'toolResultLane',
  'triageMode',
  'ttsEnabled',
  'ttsAutoPlay',
  'ttsProvider',
  'ttsVoice',
] as const;

export type Part = Record<string, unknown>;

export function defaultSettings(): LlmSettings {
  return {
    provider: 'openrouter',
    model: DEFAULT_MODEL,
    openRouterApiKey: '',
    customProviders: [],
    customProvider: { ...EMPTY_ENTRY },
    modelContextLength: null,
    maxContextTokens: null,
    sttProvider: DEFAULT_STT_PROVIDER,
    ttsEnabled: false,
    ttsAutoPlay: false,
    ttsProvider: DEFAULT_TTS_PROVIDER,
    ttsVoice: DEFAULT_TTS_VOICE,
    doneChimeEnabled: false,
    doneChimeId: DEFAULT_DONE_CHIME,
    doneChimeVolume: 0.6,
    doneChimeCustomDataUrl: '',
    favoriteModels: [],
    modelPerformanceMode: {},
    houseTools: { whiteboard: true, snippets: true, browser: true },
    webSearch: false,
    toolResultLane: 'A',
    qualityGateEnabled: false,
    triageMode: 'none',
    updatedAt: 0,
  };
}

const isObject = (value: unknown): value is Record<string, unknown> => value !== null && typeof value === 'object' && !Array.isArray(value);
const text = (value: unknown) => (typeof value === 'string' ? value.trim() : '');

export function clampVolume(value: unknown): number {
  if (typeof value !== 'number' || !Number.isFinite(value)) return 0.6;
  return Math.min(1, Math.max(0, value));
}

export function normalizeHouseTools(value: unknown): HouseTools {
  if (!isObject(value)) return { whiteboard: true, snippets: true, browser: true };
  return { whiteboard: value.whiteboard !== false, snippets: value.snippets !== false, browser: value.browser !== false };
}

export function normalizeFavorites(value: unknown): string[] {
  const out: string[] = [];
  for (const raw of Array.isArray(value) ? value : []) {
    const trimmed = text(raw);
    if (!trimmed) continue;
    const key = trimmed.includes('::') ? trimmed : findCatalogModel(trimmed) ? canonicalModelId(trimmed) : trimmed;
    if (!out.includes(key)) out.push(key);
  }
  return out;
}

export function normalizeModes(value: unknown): Record<string, string> {
  const out: Record<string, string> = {};
  if (!isObject(value)) return out;
  for (const [rawModel, rawMode] of Object.entries(value)) {
    const model = canonicalModelId(rawModel);
    if (!findCatalogModel(model)) continue;
    const mode = normalizePerformanceMode(model, rawMode);
    if (mode !== 'default') out[model] = mode;
  }
  return out;
}

/** A raw record (stored parts laid over each other) as a complete settings record. */
export function normalizeLlmSettings(raw: unknown, fallbackModel: string = DEFAULT_MODEL): LlmSettings {
  const source: Part = isObject(raw) ? raw : {};
  const provider = source.provider === 'openai_compatible' ? 'openai_compatible' : 'openrouter';
  const customProviders = normalizeCustomProviders(source.customProviders, source.customProvider);
  const rawActive = normalizeEntry(source.customProvider);
  const active = rawActive.endpoint ? rawActive : customProviders[0] ?? rawActive;

  let model: string;
  if (provider === 'openai_compatible') model = text(source.model) || active.model || '';
  else model = (findCatalogModel(source.model) ?? findCatalogModel(fallbackModel) ?? findCatalogModel(DEFAULT_MODEL))!.value;

  const customProvider = { ...active, model: model || active.model };

  const sttProvider = findSttModel(text(source.sttProvider)) ? text(source.sttProvider) : DEFAULT_STT_PROVIDER;
  const ttsRow = findTtsModel(text(source.ttsProvider)) ?? TTS_MODELS[0];
  const chimeId = text(source.doneChimeId);
  const maxRaw = source.maxContextTokens;
  const legacyAuto = maxRaw === 80000 && source.contextBudgetMode !== 'custom';
  const numberOrNull = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : null);

  return {
    ...defaultSettings(),
    ...source,
    provider,
    customProviders,
    model,
    customProvider,
    openRouterApiKey: text(source.openRouterApiKey),
    favoriteModels: normalizeFavorites(source.favoriteModels),
    modelPerformanceMode: normalizeModes(source.modelPerformanceMode),
    sttProvider,
    ttsProvider: ttsRow.id,
    ttsVoice: voiceFor(ttsRow, source.ttsVoice),
    doneChimeEnabled: source.doneChimeEnabled === true,
    doneChimeId: chimeId === 'custom' || DONE_CHIMES.some((c) => c.id === chimeId) ? chimeId : DEFAULT_DONE_CHIME,
    doneChimeVolume: clampVolume(source.doneChimeVolume),
    doneChimeCustomDataUrl: typeof source.doneChimeCustomDataUrl === 'string' ? source.doneChimeCustomDataUrl : '',
    houseTools: normalizeHouseTools(source.houseTools),
    ttsEnabled: source.ttsEnabled === true,
    ttsAutoPlay: source.ttsAutoPlay === true,
    webSearch: source.webSearch === true,
    toolResultLane: 'A',
    qualityGateEnabled: false,
    triageMode: 'none',
    updatedAt: typeof source.updatedAt === 'number' && Number.isFinite(source.updatedAt) ? source.updatedAt : 0,
    maxContextTokens: legacyAuto ? null : numberOrNull(maxRaw),
    modelContextLength: numberOrNull(source.modelContextLength),
  };
}

/** "z-ai/glm-5.1" is read as its successor. */
export function migratePart(part: Part): Part {
  return part.model === 'z-ai/glm-5.1' ? { ...part, model: 'z-ai/glm-5.2' } : part;
}

export function parsePart(value: string | null): Part | null {
  if (value === null) return null;
  try {
    const parsed = JSON.parse(value);
    return isObject(parsed) ? parsed : null;
  } catch {
    return null;
  }
}

export function tabFieldsOf(part: Part): Part {
  const out: Part = {};
  for (const field of TAB_FIELDS) if (field in part) out[field] = part[field];
  return out;
}

export function withoutTabFields(part: Part): Part {
  const out: Part = { ...part };
  for (const field of TAB_FIELDS) delete out[field];
  return out;
}

export function defaultTabPart(): Part {
  return tabFieldsOf(defaultSettings() as unknown as Part);
}

export function defaultGlobalPart(): Part {
  return withoutTabFields(defaultSettings() as unknown as Part);
}

/** The global part as stored: the keys are held elsewhere and are never written into it. */
export function storedGlobalPart(part: Part): Part {
  const out = withoutTabFields(part);
  out.openRouterApiKey = '';
  const strip = (entry: unknown) => (isObject(entry) ? { ...entry, apiKey: '' } : entry);
  if (Array.isArray(out.customProviders)) out.customProviders = out.customProviders.map(strip);
  if (out.customProvider !== undefined) out.customProvider = strip(out.customProvider);
  return out;
}

/** This page instance's tab id (kept in session storage). */
export function readTabId(): string {
  try {
    const storage = window.sessionStorage;
    const existing = storage.getItem(TAB_SCOPE_KEY);
    if (existing) return existing;
    const created = `tab-${Date.now()}-${Math.random().toString(36).slice(2)}`;
    storage.setItem(TAB_SCOPE_KEY, created);
    return created;
  } catch {
    return '__workspace__';
  }
}

/** The session credentials record, or null while the settings cannot run a turn. */
/** A token count as the core keeps it: a whole number, or null for none. */
const wholeOrNull = (value: number | null | undefined) => (typeof value === 'number' && Number.isFinite(value) ? Math.floor(value) : null);

/** The settings a window lends Remote Control, as the core keeps them. */
export type SessionCredentials = NonNullable<CommandArgs<'gateway_set_session_credentials'>['credentials']>;

export function sessionCredentials(settings: LlmSettings): SessionCredentials | null {
  const model = text(settings.model);
  if (!model) return null;
  const custom = settings.provider === 'openai_compatible';
  const openRouterApiKey = text(settings.openRouterApiKey);
  const hasEndpoint = settings.customProviders.some((entry) => text(entry?.endpoint)) || Boolean(text(settings.customProvider?.endpoint));
  if (custom ? !hasEndpoint : !openRouterApiKey && !hasEndpoint) return null;
  return {
    provider: custom ? 'openai_compatible' : 'openrouter',
    openRouterApiKey,
    model,
    modelContextLength: wholeOrNull(settings.modelContextLength),
    maxContextTokens: wholeOrNull(settings.maxContextTokens),
    customProvider: settings.customProvider ?? null,
    customProviders: settings.customProviders ?? [],
    sttProvider: text(settings.sttProvider) || null,
    webSearch: settings.webSearch === true,
    ttsEnabled: settings.ttsEnabled === true,
    ttsAutoPlay: settings.ttsAutoPlay === true,
    ttsProvider: text(settings.ttsProvider) || null,
    ttsVoice: text(settings.ttsVoice) || null,
  };
}

export { entryKey };
