// Reading the model catalogue: aliases, rows, performance modes, routing preferences, prices,
// context lengths and the context token budget.
import { MODEL_ALIASES, MODEL_CATALOG } from './catalogData';
import type { CatalogModel, ProviderRouting } from './types';

export { DEFAULT_MODEL, MODEL_CATALOG, MODEL_ALIASES, PREFERRED_MODELS } from './catalogData';

const text = (value: unknown) => (typeof value === 'string' ? value.trim() : '');

/** The catalogue id an id stands for (through the alias table); other ids as they are, trimmed. */
export function canonicalModelId(id: unknown): string {
  const trimmed = text(id);
  return MODEL_ALIASES[trimmed] ?? trimmed;
}

export function findCatalogModel(id: unknown): CatalogModel | undefined {
  const canonical = canonicalModelId(id);
  if (!canonical) return undefined;
  return MODEL_CATALOG.find((row) => row.value === canonical);
}

/** "default", or a mode the model's row offers. */
export function normalizePerformanceMode(model: unknown, mode: unknown): string {
  const given = text(mode);
  if (!given || given === 'default') return 'default';
  const row = findCatalogModel(model);
  const offered = row?.performance?.[given as 'fast'];
  return offered && typeof offered === 'object' ? given : 'default';
}

/** The performance mode a settings record gives a model. */
export function performanceModeOf(settings: { modelPerformanceMode?: Record<string, string> }, model: unknown): string {
  const modes = settings.modelPerformanceMode ?? {};
  const canonical = canonicalModelId(model);
  return normalizePerformanceMode(canonical, modes[canonical] ?? modes[text(model)]);
}

const cleanList = (list: unknown): string[] =>
  Array.isArray(list) ? list.map((entry) => text(entry)).filter((entry) => entry !== '') : [];

/** The OpenRouter routing preferences of a model in a mode; null when there are none. */
export function openRouterRoutingPreferences(model: unknown, mode?: unknown, requireParameters = false): ProviderRouting | null {
  const row = findCatalogModel(model);
  const normalized = normalizePerformanceMode(model, mode);
  let source: ProviderRouting | undefined = row?.providers;
  const modeRow = normalized !== 'default' ? row?.performance?.[normalized as 'fast'] : undefined;
  if (modeRow?.providers) source = modeRow.providers;
  const result: ProviderRouting = {};
  const only = cleanList(source?.only);
  if (only.length) result.only = only;
  const ignore = cleanList(source?.ignore);
  if (ignore.length) result.ignore = ignore;
  if (normalized !== 'default' && (source?.sort === 'throughput' || source?.sort === 'latency')) result.sort = source.sort;
  if (source?.allow_fallbacks === false) result.allow_fallbacks = false;
  if (requireParameters) result.require_parameters = true;
  return Object.keys(result).length ? result : null;
}

/** Routing preferences with "coreweave" always ignored. */
export function routingWithCoreweaveIgnored(routing: ProviderRouting | null): ProviderRouting {
  if (!routing) return { ignore: ['coreweave'] };
  const ignore = routing.ignore ?? [];
  return { ...routing, ignore: ignore.includes('coreweave') ? [...ignore] : [...ignore, 'coreweave'] };
}

/** The prices of a model in a mode: none outside the catalogue; a mode's own prices when it has both. */
export function modelPrices(model: unknown, mode?: unknown): { promptPrice: string | null; completionPrice: string | null } {
  const row = findCatalogModel(model);
  if (!row) return { promptPrice: null, completionPrice: null };
  const normalized = normalizePerformanceMode(model, mode);
  const modeRow = normalized !== 'default' ? row.performance?.[normalized as 'fast'] : undefined;
  if (modeRow?.promptPrice && modeRow.completionPrice) {
    return { promptPrice: modeRow.promptPrice, completionPrice: modeRow.completionPrice };
  }
  return { promptPrice: row.promptPrice, completionPrice: row.completionPrice };
}

export function catalogContextLength(model: unknown): number | null {
  return findCatalogModel(model)?.contextLength ?? null;
}

export const CONTEXT_BUDGET_CAP = 256000;
const positive = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value) && value > 0;

/** The input token budget per call: the user's cap, else three quarters of the context window. */
export function contextTokenBudget(settings: { maxContextTokens?: number | null; modelContextLength?: number | null; model?: string }): number {
  if (positive(settings.maxContextTokens)) return Math.min(settings.maxContextTokens, CONTEXT_BUDGET_CAP);
  const n = positive(settings.modelContextLength)
    ? settings.modelContextLength
    : catalogContextLength(settings.model) ?? 128000;
  return Math.min(Math.floor(n * 0.75), CONTEXT_BUDGET_CAP);
}
