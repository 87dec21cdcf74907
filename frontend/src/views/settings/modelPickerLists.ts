// What the model picker lists: its provider rows, tabs, the rows of each tab filtered by the query,
// and the labels of prices, context sizes and the trigger.
import { canonicalModelId, findCatalogModel, MODEL_CATALOG, PREFERRED_MODELS } from '../../llm/catalog';
import type { ChatModelPreference } from '../../llm/chatModelPreference';
import { catalogPolicyOf, entryDisplayLabel, entryKey, reduceModelId } from '../../llm/endpoints';
import type { LiveModel } from '../../llm/openRouter';
import type { CatalogModel, CustomProviderEntry, EndpointModel, LlmSettings } from '../../llm/types';
import { modelCount } from './keyMask';

export type PickerTab = 'favorites' | 'preferred' | 'all' | 'packs';

export interface ProviderRow {
  id: string;
  label: string;
  countText: string;
  entry?: CustomProviderEntry;
}

export interface PickerRow extends CatalogModel {
  isStale: boolean;
}

export interface EndpointListState {
  status: 'loading' | 'ready' | 'error';
  models: EndpointModel[];
  error: string;
}

export function providerRows(settings: LlmSettings, lists: Record<string, EndpointListState | undefined>, houseAccess: boolean): ProviderRow[] {
  const rows: ProviderRow[] = [];
  if (settings.openRouterApiKey.trim() || houseAccess) rows.push({ id: 'openrouter', label: 'OpenRouter', countText: modelCount(MODEL_CATALOG.length) });
  for (const entry of settings.customProviders) {
    const key = entryKey(entry);
    rows.push({ id: key, label: entryDisplayLabel(entry), countText: modelCount(lists[key]?.models.length ?? 0), entry });
  }
  return rows;
}

export function selectedProviderId(preference: ChatModelPreference, settings: LlmSettings, rows: ProviderRow[]): string {
  const wanted = preference.provider === 'openai_compatible' ? preference.providerId || entryKey(settings.customProvider) : 'openrouter';
  return rows.some((row) => row.id === wanted) ? wanted : rows[0]?.id ?? '';
}

const endpointFavoriteKey = (key: string, value: string) => `${key}::${value}`;

export function offeredTabs(rowId: string, settings: LlmSettings, houseAccess: boolean): PickerTab[] {
  const hasKey = Boolean(settings.openRouterApiKey.trim());
  if (rowId === 'openrouter') {
    const tabs: PickerTab[] = [];
    const favorites = settings.favoriteModels.some((f) => !f.includes('::'));
    if (favorites || (houseAccess && !hasKey)) tabs.push('favorites');
    if (hasKey) tabs.push('preferred', 'all');
    if (houseAccess) tabs.push('packs');
    return tabs;
  }
  const entry = settings.customProviders.find((e) => entryKey(e) === rowId);
  const tabs: PickerTab[] = [];
  if (settings.favoriteModels.some((f) => f.startsWith(`${rowId}::`))) tabs.push('favorites');
  if (entry && catalogPolicyOf(entry) !== 'all') tabs.push('preferred');
  tabs.push('all');
  return tabs;
}

/** The tab to show when the current one is no longer offered. */
export function fallbackTab(rowId: string, tabs: PickerTab[], settings: LlmSettings, houseAccess: boolean): PickerTab {
  const hasKey = Boolean(settings.openRouterApiKey.trim());
  const pick = (order: PickerTab[]) => order.find((tab) => tabs.includes(tab)) ?? tabs[0] ?? 'all';
  if (rowId === 'openrouter') {
    if (houseAccess && !hasKey) return pick(['packs']);
    return pick(['favorites', 'preferred', 'all', 'packs']);
  }
  return pick(['favorites', 'preferred', 'all']);
}

/** A catalogue row with OpenRouter's live data laid over it. */
export function mergeLive(row: CatalogModel, live: Map<string, LiveModel> | null): PickerRow {
  const found = live?.get(row.value);
  const keepCatalogPrices = Boolean(row.providers?.ignore?.length);
  return {
    ...row,
    isStale: live !== null && !found,
    contextLength: found?.contextLength ?? row.contextLength,
    promptPrice: keepCatalogPrices ? row.promptPrice : found?.promptPrice ?? row.promptPrice,
    completionPrice: keepCatalogPrices ? row.completionPrice : found?.completionPrice ?? row.completionPrice,
    supportsTools: found ? found.supportsTools : row.supportsTools,
    supportsVision: found ? found.supportsVision : row.supportsVision,
  };
}

const matchesQuery = (query: string, ...fields: (string | undefined)[]) => {
  const q = query.trim().toLowerCase();
  return !q || fields.filter(Boolean).join(' ').toLowerCase().includes(q);
};
const byLabel = (a: { label?: string; value: string }, b: { label?: string; value: string }) => (a.label || a.value).localeCompare(b.label || b.value);

export function openRouterList(tab: PickerTab, query: string, settings: LlmSettings, live: Map<string, LiveModel> | null, packIds: string[]): PickerRow[] {
  const rows = MODEL_CATALOG.map((row) => mergeLive(row, live));
  const byValue = new Map(rows.map((row) => [row.value, row]));
  let list: PickerRow[];
  const hasKey = Boolean(settings.openRouterApiKey.trim());
  if (tab === 'packs') list = packIds.map((id) => byValue.get(id)).filter((r): r is PickerRow => Boolean(r));
  else if (tab === 'favorites') {
    const favorites = settings.favoriteModels.filter((f) => !f.includes('::')).map((f) => byValue.get(canonicalModelId(f))).filter((r): r is PickerRow => Boolean(r));
    list = hasKey ? [...favorites].sort(byLabel) : favorites.filter((row) => packIds.includes(row.value));
  } else if (tab === 'preferred') list = PREFERRED_MODELS.map((id) => byValue.get(id)).filter((r): r is PickerRow => Boolean(r));
  else list = [...rows.filter((r) => !r.isStale), ...rows.filter((r) => r.isStale)];
  return list.filter((row) => matchesQuery(query, row.label, row.value));
}

export function endpointList(tab: PickerTab, query: string, key: string, entry: CustomProviderEntry, settings: LlmSettings, models: EndpointModel[]): EndpointModel[] {
  const policy = catalogPolicyOf(entry);
  let list: EndpointModel[];
  if (tab === 'favorites') list = models.filter((m) => settings.favoriteModels.includes(endpointFavoriteKey(key, m.value))).sort(byLabel);
  else if (tab === 'preferred') {
    list = PREFERRED_MODELS.map((id) => models.find((m) => m.catalogValue === id)).filter((m): m is EndpointModel => Boolean(m));
  } else if (policy !== 'all') {
    const order = new Map(MODEL_CATALOG.map((row, index) => [row.value, index]));
    list = [...models].sort((a, b) => (order.get(a.catalogValue ?? '') ?? 1e9) - (order.get(b.catalogValue ?? '') ?? 1e9));
  } else list = [...models].sort(byLabel);
  return list.filter((m) => matchesQuery(query, m.label, m.value, m.catalogValue));
}

function amount(perMillion: number): string {
  if (perMillion >= 100) return `$${Math.round(perMillion)}`;
  if (perMillion >= 10) return `$${perMillion.toFixed(1)}`;
  return `$${perMillion.toFixed(2)}`;
}

/** "$0.64 / $2.02", "free", or "" when a price is missing or negative. */
export function priceLabel(prompt: string | null | undefined, completion: string | null | undefined): string {
  const p = prompt === null || prompt === undefined || prompt === '' ? Number.NaN : Number(prompt);
  const c = completion === null || completion === undefined || completion === '' ? Number.NaN : Number(completion);
  if (!Number.isFinite(p) || !Number.isFinite(c) || p < 0 || c < 0) return '';
  if (p === 0 && c === 0) return 'free';
  return `${amount(p * 1e6)} / ${amount(c * 1e6)}`;
}

export function contextLabel(n: number | null | undefined): string {
  if (typeof n !== 'number' || !Number.isFinite(n) || n <= 0) return '';
  if (n >= 1e6) return `${Math.round(n / 1e6)}M`;
  if (n >= 1e3) return `${Math.round(n / 1e3)}K`;
  return String(n);
}

export function secondLine(prompt: string | null | undefined, completion: string | null | undefined, contextLength: number | null | undefined, id: string): string {
  return [priceLabel(prompt, completion), contextLabel(contextLength), id].filter(Boolean).join(' · ');
}

/** The label the picker's button shows for a chat's choice. */
export function triggerLabel(preference: ChatModelPreference, settings: LlmSettings): string {
  if (preference.provider === 'openai_compatible') {
    const entry = settings.customProviders.find((e) => entryKey(e) === preference.providerId) ?? settings.customProvider;
    const endpoint = entry && entry.endpoint ? entryDisplayLabel(entry) : 'Endpoint';
    const reduced = reduceModelId(preference.model);
    const catalog = preference.model ? MODEL_CATALOG.find((row) => reduceModelId(row.value) === reduced) : undefined;
    return `${endpoint}: ${catalog?.label || preference.model || 'choose model'}`;
  }
  if (!preference.model) return 'Choose model';
  const row = findCatalogModel(preference.model);
  const label = row?.label || preference.model.split('/').pop() || preference.model;
  return preference.creditSource === 'house' ? `Packs · ${label}` : label;
}

export function searchPlaceholder(rowId: string, tab: PickerTab, label: string, policy: string): string {
  if (rowId !== 'openrouter' && policy === 'all') return `Search ${label}...`;
  return tab === 'favorites' ? 'Search favorites...' : tab === 'preferred' ? 'Search preferred...' : tab === 'packs' ? 'Search pack models...' : 'Search all models...';
}

export function emptyText(query: string, tab: PickerTab, endpoint: boolean): string {
  if (endpoint && tab === 'favorites') return 'No favorites match your search.';
  if (query.trim()) return 'No models match your search.';
  if (tab === 'favorites') return 'Star models to save them here.';
  if (tab === 'preferred') return 'No preferred models available.';
  if (tab === 'packs') return 'No pack models available.';
  return 'No models match.';
}
