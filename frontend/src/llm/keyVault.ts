// The provider keys: read from and written to the core's private key store, never to the page's
// storage. Names: "openrouter" for the OpenRouter key, "endpoint:" + the entry key for a custom
// endpoint's key.
import { invokeCore, isDesktopShell } from '../core/bridge';
import { entryKey } from './endpoints';
import type { CustomProviderEntry } from './types';

export type ProviderKeys = Record<string, string>;

export const OPENROUTER_KEY_NAME = 'openrouter';
export const endpointKeyName = (entry: Pick<CustomProviderEntry, 'id' | 'endpoint'>) => `endpoint:${entryKey(entry)}`;

export async function readProviderKeys(): Promise<ProviderKeys> {
  if (!isDesktopShell()) return {};
  const answer = await invokeCore<Record<string, unknown>>('vantor_provider_keys_read');
  const keys: ProviderKeys = {};
  if (answer && typeof answer === 'object') {
    for (const [name, value] of Object.entries(answer)) if (typeof value === 'string' && value) keys[name] = value;
  }
  return keys;
}

export function storeProviderKey(name: string, value: string): Promise<unknown> {
  if (!isDesktopShell()) return Promise.resolve(null);
  return invokeCore('vantor_provider_key_store', { name, value });
}

/** The keys a settings part holds, by name. */
export function keysOfPart(part: { openRouterApiKey?: unknown; customProviders?: unknown; customProvider?: unknown }): ProviderKeys {
  const keys: ProviderKeys = {};
  const key = typeof part.openRouterApiKey === 'string' ? part.openRouterApiKey.trim() : '';
  if (key) keys[OPENROUTER_KEY_NAME] = key;
  const entries = [...(Array.isArray(part.customProviders) ? part.customProviders : []), part.customProvider];
  for (const raw of entries) {
    if (!raw || typeof raw !== 'object') continue;
    const entry = raw as CustomProviderEntry;
    const value = typeof entry.apiKey === 'string' ? entry.apiKey.trim() : '';
    if (value && entryKey(entry)) keys[endpointKeyName(entry)] = value;
  }
  return keys;
}

/** A stored part with the held keys joined back in. */
export function joinKeys<T extends Record<string, unknown>>(part: T, keys: ProviderKeys): T {
  const join = (raw: unknown) => {
    if (!raw || typeof raw !== 'object') return raw;
    const entry = raw as CustomProviderEntry;
    const held = entryKey(entry) ? keys[endpointKeyName(entry)] : undefined;
    return held ? { ...entry, apiKey: held } : entry;
  };
  const joined: Record<string, unknown> = { ...part, openRouterApiKey: keys[OPENROUTER_KEY_NAME] ?? '' };
  if (Array.isArray(part.customProviders)) joined.customProviders = part.customProviders.map(join);
  if (part.customProvider !== undefined) joined.customProvider = join(part.customProvider);
  return joined as T;
}
