// The provider keys: read from and written to the core's private key store, never to the page's
// storage. Names: "openrouter" for the OpenRouter key, "endpoint:" + the entry key for a custom
// endpoint's key.
import { invokeCore, isDesktopShell } from '../core/bridge';
import { entryKey } from './endpoints';
import type { CustomProviderEntry } from './types';

export type ProviderKeys = Record<string, string>;

export const OPENROUTER_KEY_NAME = 'openrouter';
export const endpointKeyName = (entry: Pick<CustomProviderEntry, 'id' | 'endpoint'>) => `endpoint:${entryKey(entry)}`;

/** Whether a held name is one of the LLM settings' own keys (the store holds other secrets too). */
export const isProviderKeyName = (name: string) => name === OPENROUTER_KEY_NAME || name.startsWith('endpoint:');

async function readHeldKeys(): Promise<ProviderKeys> {
  if (!isDesktopShell()) return {};
  const answer = await invokeCore('vantor_provider_keys_read');
  const keys: ProviderKeys = {};
  // A name held with no value is not held.
  for (const [name, value] of Object.entries(answer)) if (value) keys[name] = value;
  return keys;
}

/** The LLM settings' keys only: the settings store rewrites every name it reads. */
export async function readProviderKeys(): Promise<ProviderKeys> {
  const keys = await readHeldKeys();
  for (const name of Object.keys(keys)) if (!isProviderKeyName(name)) delete keys[name];
  return keys;
}

/** One held secret by name; "" when it is not held. */
export async function readHeldKey(name: string): Promise<string> {
  return (await readHeldKeys())[name] ?? '';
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
