// OpenAI-compatible endpoints: the presets, custom endpoint entries and their list, model lists of
// an endpoint with the catalogue policy filter, and the connection test.
import { invokeCore, isDesktopShell, type CommandAnswer } from '../core/bridge';
import { canonicalModelId, MODEL_CATALOG } from './catalog';
import { providerErrorText } from './providerErrors';
import { isFetchRefusal, unreachableText } from './unreachable';
import type { CustomProviderEntry, EndpointModel } from './types';

export type CatalogPolicy = 'all' | 'openrouter' | 'gemini';

export interface EndpointPreset {
  id: string;
  label: string;
  endpoint: string;
  modelsEndpoint: string;
  catalogPolicy: CatalogPolicy;
  docsUrl?: string;
  topUpUrl?: string;
}

/** In the provider dialog's order; "Custom URL" is listed last there. */
export const ENDPOINT_PRESETS: readonly EndpointPreset[] = Object.freeze([
  { id: 'custom', label: 'Custom URL', endpoint: '', modelsEndpoint: '', catalogPolicy: 'all' },
  {
    id: 'command-code',
    label: 'Command Code',
    endpoint: 'https://api.commandcode.ai/provider/v1/chat/completions',
    modelsEndpoint: 'https://api.commandcode.ai/provider/v1/models',
    catalogPolicy: 'all',
    docsUrl: 'https://commandcode.ai/docs',
  },
  {
    id: 'concentrate',
    label: 'Concentrate',
    endpoint: 'https://api.concentrate.ai/v1/chat/completions',
    modelsEndpoint: 'https://api.concentrate.ai/v1/models',
    catalogPolicy: 'openrouter',
    docsUrl: 'https://docs.concentrate.ai/',
  },
  {
    id: 'deepseek',
    label: 'DeepSeek',
    endpoint: 'https://api.deepseek.com/chat/completions',
    modelsEndpoint: 'https://api.deepseek.com/models',
    catalogPolicy: 'all',
    docsUrl: 'https://api-docs.deepseek.com/',
    topUpUrl: 'https://platform.deepseek.com/top_up',
  },
  {
    id: 'gemini',
    label: 'Gemini',
    endpoint: 'https://generativelanguage.googleapis.com/v1beta/openai/chat/completions',
    modelsEndpoint: 'https://generativelanguage.googleapis.com/v1beta/openai/models',
    catalogPolicy: 'gemini',
    docsUrl: 'https://ai.google.dev/gemini-api/docs/openai',
  },
  {
    id: 'mistral',
    label: 'Mistral',
    endpoint: 'https://api.mistral.ai/v1/chat/completions',
    modelsEndpoint: 'https://api.mistral.ai/v1/models',
    catalogPolicy: 'all',
    docsUrl: 'https://docs.mistral.ai/',
  },
  {
    id: 'openai',
    label: 'OpenAI',
    endpoint: 'https://api.openai.com/v1/chat/completions',
    modelsEndpoint: 'https://api.openai.com/v1/models',
    catalogPolicy: 'all',
    docsUrl: 'https://platform.openai.com/docs/api-reference',
  },
  {
    id: 'xai',
    label: 'xAI',
    endpoint: 'https://api.x.ai/v1/chat/completions',
    modelsEndpoint: 'https://api.x.ai/v1/models',
    catalogPolicy: 'all',
    docsUrl: 'https://docs.x.ai/',
  },
]);

const text = (value: unknown) => (typeof value === 'string' ? value.trim() : '');

export const EMPTY_ENTRY: CustomProviderEntry = Object.freeze({ id: '', label: '', endpoint: '', modelsEndpoint: '', apiKey: '', model: '' });

/** An entry read from anything: every field trimmed text; `id` defaults to the endpoint. */
export function normalizeEntry(raw: unknown): CustomProviderEntry {
  const source = raw !== null && typeof raw === 'object' ? (raw as Record<string, unknown>) : {};
  const endpoint = text(source.endpoint);
  return {
    id: text(source.id) || endpoint,
    label: text(source.label),
    endpoint,
    modelsEndpoint: text(source.modelsEndpoint),
    apiKey: text(source.apiKey),
    model: text(source.model),
  };
}

export function entryKey(entry: Pick<CustomProviderEntry, 'id' | 'endpoint'> | null | undefined): string {
  return text(entry?.id) || text(entry?.endpoint);
}

export function findPreset(entry: Partial<CustomProviderEntry> | null | undefined): EndpointPreset | undefined {
  const id = text(entry?.id);
  const endpoint = text(entry?.endpoint);
  const models = text(entry?.modelsEndpoint);
  return (
    (id ? ENDPOINT_PRESETS.find((p) => p.id === id) : undefined) ??
    (endpoint ? ENDPOINT_PRESETS.find((p) => p.endpoint && p.endpoint === endpoint) : undefined) ??
    (models ? ENDPOINT_PRESETS.find((p) => p.modelsEndpoint && p.modelsEndpoint === models) : undefined)
  );
}

export function catalogPolicyOf(entry: Partial<CustomProviderEntry> | null | undefined): CatalogPolicy {
  const policy = findPreset(entry)?.catalogPolicy;
  return policy === 'gemini' || policy === 'openrouter' ? policy : 'all';
}

export function entryDisplayLabel(entry: Partial<CustomProviderEntry> | null | undefined): string {
  const id = text(entry?.id);
  const endpoint = text(entry?.endpoint);
  const preset = ENDPOINT_PRESETS.find((p) => p.id !== 'custom' && (p.id === id || (endpoint !== '' && p.endpoint === endpoint)));
  return preset?.label || text(entry?.label) || endpoint || 'Custom endpoint';
}

/** The normalised endpoint list: stored list plus the active entry, one per key (later wins), by display label. */
export function normalizeCustomProviders(list: unknown, active?: unknown): CustomProviderEntry[] {
  const raw = Array.isArray(list) ? [...list] : [];
  const activeEntry = normalizeEntry(active);
  if (activeEntry.endpoint) raw.push(activeEntry);
  const byKey = new Map<string, CustomProviderEntry>();
  for (const item of raw) {
    const entry = normalizeEntry(item);
    if (!entry.endpoint) continue;
    const key = entryKey(entry);
    byKey.delete(key);
    byKey.set(key, entry);
  }
  return [...byKey.values()].sort((a, b) => entryDisplayLabel(a).localeCompare(entryDisplayLabel(b)));
}

/** The models list address of a chat completions address. */
export function modelsEndpointFor(url: unknown): string {
  const trimmed = text(url).replace(/\/+$/, '');
  if (!trimmed) return '';
  const ending = /\/(chat\/completions|responses)$/i;
  if (ending.test(trimmed)) return trimmed.replace(ending, '/models');
  return `${trimmed}/models`;
}

const numberOrNull = (value: unknown): number | null => (typeof value === 'number' && Number.isFinite(value) ? value : null);
const priceOrNull = (value: unknown): string | null =>
  typeof value === 'string' && value.trim() ? value.trim() : typeof value === 'number' && Number.isFinite(value) ? String(value) : null;

/** One model of the core's listing of an endpoint (the core reads the provider's answer). */
function catalogModel(entry: CommandAnswer<'vantor_openai_compatible_models'>[number]): EndpointModel | null {
  if (entry === null || typeof entry !== 'object') return null;
  const value = text(entry.value);
  if (!value) return null;
  return {
    value,
    label: text(entry.label) || value,
    contextLength: numberOrNull(entry.contextLength),
    promptPrice: priceOrNull(entry.promptPrice),
    completionPrice: priceOrNull(entry.completionPrice),
  };
}

/** One item of a provider's models answer. */
export function readEndpointModel(item: unknown): EndpointModel | null {
  if (item === null || typeof item !== 'object') return null;
  const source = item as Record<string, any>;
  const value = text(source.id) || text(source.name) || text(source.value);
  if (!value) return null;
  return {
    value,
    label: text(source.display_name) || text(source.name) || text(source.label) || text(source.id) || value,
    contextLength:
      numberOrNull(source.context_length) ??
      numberOrNull(source.contextLength) ??
      numberOrNull(source.top_provider?.context_length) ??
      numberOrNull(source.max_input_tokens),
    promptPrice: priceOrNull(source.promptPrice) ?? priceOrNull(source.prompt_price),
    completionPrice: priceOrNull(source.completionPrice) ?? priceOrNull(source.completion_price),
  };
}

function providerFailure(answer: any, status: number, fallback: string): Error {
  const message = text(answer?.error?.message) || text(answer?.message) || fallback;
  return Object.assign(new Error(message), { status });
}

/** The models of an endpoint: through the core inside the desktop shell, else asked directly. */
export async function listEndpointModels(entry: Partial<CustomProviderEntry>): Promise<EndpointModel[]> {
  if (isDesktopShell()) {
    let answer: CommandAnswer<'vantor_openai_compatible_models'>;
    try {
      answer = await invokeCore('vantor_openai_compatible_models', {
        endpoint: text(entry.endpoint),
        apiKey: text(entry.apiKey),
        modelsEndpoint: text(entry.modelsEndpoint),
      });
    } catch (reason) {
      const message = reason instanceof Error ? reason.message : typeof reason === 'string' ? reason : '';
      throw new Error(providerErrorText(message, 'Connection test failed.'));
    }
    if (!Array.isArray(answer)) return [];
    return answer.map(catalogModel).filter((m): m is EndpointModel => m !== null);
  }
  const url = text(entry.modelsEndpoint) || modelsEndpointFor(entry.endpoint);
  if (!url) return [];
  const key = text(entry.apiKey);
  let response: Response;
  try {
    response = await fetch(url, { headers: key ? { Authorization: `Bearer ${key}` } : {} });
  } catch (error) {
    throw isFetchRefusal(error) ? new Error(await unreachableText(url)) : error;
  }
  const body: any = await response.json().catch(() => null);
  if (!response.ok) throw providerFailure(body, response.status, `Provider rejected the connection test (${response.status}).`);
  const items: unknown[] = Array.isArray(body?.data) ? body.data : Array.isArray(body?.models) ? body.models : Array.isArray(body) ? body : [];
  return items
    .map(readEndpointModel)
    .filter((m): m is EndpointModel => m !== null)
    .sort((a, b) => (a.value < b.value ? -1 : a.value > b.value ? 1 : 0));
}

/** A model id reduced for matching an endpoint's ids against the catalogue's. */
export function reduceModelId(id: unknown): string {
  let reduced = text(id).toLowerCase().replace(/^models\//, '');
  const colon = reduced.indexOf(':');
  if (colon >= 0) reduced = reduced.slice(0, colon);
  const slash = reduced.indexOf('/');
  if (slash >= 0) reduced = reduced.slice(slash + 1);
  let joined = reduced;
  do {
    reduced = joined;
    joined = reduced.replace(/(\d)[-.](\d)/, '$1\u0000$2');
  } while (joined !== reduced);
  reduced = reduced.replace(/\u0000/g, '.');
  if (reduced.startsWith('gemma-') && reduced.endsWith('-it')) reduced = reduced.slice(0, -3);
  return reduced;
}

function lightId(id: string): string {
  let light = id.trim().toLowerCase().replace(/^models\//, '');
  const colon = light.indexOf(':');
  if (colon >= 0) light = light.slice(0, colon);
  const slash = light.indexOf('/');
  return slash >= 0 ? light.slice(slash + 1) : light;
}

const VERSION_SUFFIX = /^(?:(?:preview|latest|exp|experimental)(?:-.*)?|\d{3}|\d{4}-\d{2}-\d{2})$/;

function suffixMatch(endpointId: string, candidate: string): boolean {
  for (const form of [lightId(endpointId), reduceModelId(endpointId)]) {
    if (form.startsWith(`${candidate}-`) && VERSION_SUFFIX.test(form.slice(candidate.length + 1))) return true;
  }
  return false;
}

const GEMINI_CANDIDATES = ['google/gemini-3.1-pro-preview', 'google/gemini-3.8-flash', 'google/gemma-4-31b-it'];

/** An endpoint's list under its catalogue policy: "all" unchanged, else catalogue models matched on it. */
export function filterByCatalogPolicy(models: EndpointModel[], policy: CatalogPolicy): EndpointModel[] {
  if (policy === 'all') return models;
  const candidates = MODEL_CATALOG.filter(
    (row) =>
      row.value !== '' &&
      row.value !== 'openrouter/auto' &&
      !row.value.endsWith(':free') &&
      (policy !== 'gemini' || GEMINI_CANDIDATES.includes(row.value)),
  );
  const listed: EndpointModel[] = [];
  const used = new Set<string>();
  for (const row of candidates) {
    const reduced = reduceModelId(row.value);
    let match = models.find((m) => !used.has(m.value) && reduceModelId(m.value) === reduced);
    if (!match) match = models.find((m) => !used.has(m.value) && suffixMatch(m.value, reduced));
    if (!match && policy === 'gemini' && row.value === 'google/gemini-3.8-flash') {
      match = { value: 'gemini-3.8-flash', label: row.label, contextLength: null, promptPrice: null, completionPrice: null };
    }
    if (!match) continue;
    used.add(match.value);
    listed.push({
      value: match.value,
      catalogValue: row.value,
      label: row.label,
      contextLength: match.contextLength ?? row.contextLength,
      promptPrice: match.promptPrice ?? row.promptPrice,
      completionPrice: match.completionPrice ?? row.completionPrice,
      supportsTools: row.supportsTools,
      supportsVision: row.supportsVision,
    });
  }
  return listed;
}

/** A chosen model mapped onto a policy endpoint's list: the item's id, else the model as it is. */
export function mapModelOntoList(model: unknown, list: EndpointModel[]): string {
  const id = canonicalModelId(model);
  const reduced = reduceModelId(id);
  const same = (item: EndpointModel) => reduceModelId(item.catalogValue ?? '') === reduced || reduceModelId(item.value) === reduced;
  const found = list.find(same);
  if (found) return found.value;
  if (reduced === 'gemini-3.7-flash') {
    const flash = list.find((item) => reduceModelId(item.catalogValue ?? '') === 'gemini-3.8-flash' || reduceModelId(item.value) === 'gemini-3.8-flash');
    if (flash) return flash.value;
  }
  return id;
}

/** The connection test: the endpoint must list models; answers them under the entry's policy. */
export async function testEndpointConnection(entry: Partial<CustomProviderEntry>): Promise<EndpointModel[]> {
  const models = await listEndpointModels(entry);
  if (models.length === 0) throw new Error('Connected, but the provider did not return any models.');
  return filterByCatalogPolicy(models, catalogPolicyOf(entry));
}
