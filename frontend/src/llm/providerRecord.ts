// The records the window sends to the core: the provider record (`llm`) and the tool preferences
// (`wakeToolPrefs`); the readiness checks; and the overlay of a core request's `llm`.
import { enabledMcpServers } from '../mcp/serverList';
import { applyChatModelPreference } from './chatModelPreference';
import { canonicalModelId, openRouterRoutingPreferences, performanceModeOf, routingWithCoreweaveIgnored } from './catalog';
import { SERVICE_BASE, hasHouseAccess } from './account';
import { EMPTY_ENTRY, entryKey } from './endpoints';
import type { CustomProviderEntry, LlmSettings, ProviderRecord, ProviderRouting, ToolPreferences } from './types';

export const HOUSE_BASE = `${SERVICE_BASE}/api/house/v1`;
export const isHouseEndpoint = (url: unknown) => typeof url === 'string' && url.toLowerCase().includes('/api/house/');

type Overlay = Record<string, unknown>;
const text = (value: unknown) => (typeof value === 'string' ? value.trim() : '');
const isObject = (value: unknown): value is Record<string, unknown> => value !== null && typeof value === 'object' && !Array.isArray(value);
const isCustom = (provider: string) => provider === 'openai_compatible' || provider === 'openai-compatible';

function byokOf(settings: LlmSettings, overlay: Overlay): string {
  return text(overlay.byokKey) || text(overlay.byok_key) || text(settings.openRouterApiKey);
}

export function usesHouseEndpoint(settings: LlmSettings, overlay: Overlay = {}, { idToken = '' }: { idToken?: string } = {}): boolean {
  if (!idToken) return false;
  if (isHouseEndpoint(overlay.endpoint)) return true;
  const credit = text(overlay.creditSource) || text(settings.creditSource);
  if (credit === 'house') return true;
  return credit !== 'byok' && byokOf(settings, overlay) === '';
}

export function buildProviderRecord(settings: LlmSettings, overlay: Overlay = {}, { idToken = '' }: { idToken?: string } = {}): ProviderRecord {
  const given = overlay.openRouterProvider ?? overlay.openrouter_provider;
  const model = canonicalModelId(text(overlay.model) || settings.model);
  const routing: ProviderRouting = isObject(given)
    ? (given as ProviderRouting)
    : routingWithCoreweaveIgnored(openRouterRoutingPreferences(model, performanceModeOf(settings, settings.model)));
  const provider = (text(overlay.provider) || text(settings.provider) || 'openrouter').toLowerCase();
  const byok = byokOf(settings, overlay);
  if (usesHouseEndpoint(settings, overlay, { idToken })) {
    const record: ProviderRecord = { provider: 'openai_compatible', model, apiKey: idToken, endpoint: HOUSE_BASE };
    if (byok) record.byokKey = byok;
    record.openRouterProvider = routing;
    return record;
  }
  if (isCustom(provider)) {
    const active: CustomProviderEntry = settings.customProvider ?? EMPTY_ENTRY;
    const endpoint = text(overlay.endpoint) || text(overlay.baseUrl) || text(active.endpoint);
    if (endpoint && !isHouseEndpoint(endpoint)) {
      return {
        provider: 'openai_compatible',
        model: text(overlay.model) || text(settings.model) || text(active.model),
        apiKey: text(overlay.apiKey) || text(overlay.api_key) || text(active.apiKey),
        endpoint,
      };
    }
  }
  return { provider: 'openrouter', model, apiKey: byok, openRouterProvider: routing };
}

export function buildToolPreferences(settings: LlmSettings, { idToken = '' }: { idToken?: string } = {}): ToolPreferences {
  const prefs: ToolPreferences = {
    houseWhiteboard: settings.houseTools.whiteboard !== false,
    houseSnippets: settings.houseTools.snippets !== false,
    houseBrowser: settings.houseTools.browser !== false,
    hasOpenRouterKey: Boolean(settings.openRouterApiKey.trim()) || usesHouseEndpoint(settings, {}, { idToken }),
    qualityGateEnabled: settings.qualityGateEnabled === true,
    mcpServers: enabledMcpServers(),
    reriredaAuth: { desktopApiBase: SERVICE_BASE.replace(/\/+$/, '') },
  };
  if (idToken) prefs.reriredaAuth.idToken = idToken;
  return prefs;
}

export function hasModelProvider(settings: LlmSettings): boolean {
  return Boolean(settings.openRouterApiKey.trim()) || settings.customProviders.some((entry) => Boolean(entry.endpoint));
}

export function isLlmSettingsRunnable(settings: LlmSettings, houseAccess = hasHouseAccess()): boolean {
  if (settings.provider === 'openai_compatible') {
    const active = settings.customProvider ?? EMPTY_ENTRY;
    return Boolean(active.endpoint) && Boolean(text(settings.model) || text(active.model));
  }
  if (!text(settings.model)) return false;
  const key = Boolean(settings.openRouterApiKey.trim());
  if (settings.creditSource === 'house') return houseAccess;
  if (settings.creditSource === 'byok') return key;
  return key || houseAccess;
}

/** A provider record is ready when it has a model and an endpoint (custom) or else a key. */
export function isProviderRecordReady(record: ProviderRecord): boolean {
  if (!text(record.model)) return false;
  if (record.provider === 'openai_compatible' || record.endpoint !== undefined) return Boolean(text(record.endpoint));
  return Boolean(text(record.apiKey));
}

/** The settings with a core request's `llm` laid over them. */
export function overlayRequestLlm(settings: LlmSettings, llm: unknown): LlmSettings {
  const copy: LlmSettings = { ...settings, customProvider: { ...(settings.customProvider ?? EMPTY_ENTRY) } };
  if (!isObject(llm)) return copy;
  const provider = text(llm.provider).toLowerCase();
  const endpoint = text(llm.endpoint);
  if (endpoint && isHouseEndpoint(endpoint)) {
    copy.provider = 'openrouter';
    if (text(llm.model)) copy.model = text(llm.model);
    return copy;
  }
  if (isCustom(provider) || endpoint) {
    copy.provider = 'openai_compatible';
    copy.model = text(llm.model) || settings.model || copy.customProvider.model;
    const key = text(llm.apiKey);
    copy.customProvider = {
      ...copy.customProvider,
      ...(endpoint ? { endpoint } : {}),
      ...(key ? { apiKey: key } : {}),
      ...(text(llm.model) ? { model: text(llm.model) } : {}),
    };
    return copy;
  }
  copy.provider = 'openrouter';
  if (text(llm.model)) copy.model = text(llm.model);
  if (text(llm.apiKey)) copy.openRouterApiKey = text(llm.apiKey);
  return copy;
}

export { entryKey };

/** The provider settings of a Roduzazed start: the window's record with the global model choice. */
export function buildRoduzazedProviderSettings(settings: LlmSettings, { idToken = '' }: { idToken?: string } = {}): Record<string, unknown> {
  const record = buildProviderRecord(applyChatModelPreference(settings, ''), {}, { idToken });
  const out: Record<string, unknown> = { apiKey: record.apiKey, model: record.model, provider: record.provider || 'openrouter' };
  if (record.endpoint) out.endpoint = record.endpoint;
  if (record.byokKey) out.byokKey = record.byokKey;
  if (record.openRouterProvider) out.openRouterProvider = record.openRouterProvider;
  out.openRouterApiKey = text(settings.openRouterApiKey) || record.byokKey || '';
  return out;
}

export function validateRoduzazedProvider(record: Record<string, unknown>): void {
  if (!text(record.model)) throw new Error('Choose a model before starting Roduzazed.');
  const provider = text(record.provider);
  if (isCustom(provider) || text(record.endpoint)) {
    if (!text(record.endpoint)) throw new Error('Connect an OpenAI-compatible endpoint before starting Roduzazed.');
    return;
  }
  if (!text(record.apiKey)) throw new Error('Connect an OpenRouter key and choose a model.');
}
