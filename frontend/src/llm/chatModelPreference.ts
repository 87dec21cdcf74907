// The chat model preference store: each chat's own model choice, and the global preference that
// follows the last model chosen anywhere (kept in local storage). In memory for the life of the page.
import { createHookSlot, createListenerSet, type Listener } from '../core/listeners';
import { readLocal, writeLocal } from '../core/storage';
import { DEFAULT_MODEL } from './catalog';
import { entryKey, EMPTY_ENTRY } from './endpoints';
import type { LlmSettings, ProviderKind } from './types';

export const CHAT_MODEL_PREFERENCE_KEY = 'vantor:chat-model-preference';

export type PreferenceSource = 'preference' | 'durable' | 'owned';

export interface ChatModelPreference {
  model: string;
  modelContextLength: number | null;
  provider: ProviderKind;
  providerId: string;
  creditSource: '' | 'house' | 'byok';
  source: PreferenceSource;
}

export interface StoredChatModelPreference {
  model: string;
  modelContextLength: number | null;
  provider: ProviderKind;
  providerId: string;
  creditSource?: 'house' | 'byok';
}

const PRECEDENCE: Record<PreferenceSource, number> = { owned: 3, durable: 2, preference: 1 };

const INITIAL: ChatModelPreference = Object.freeze({
  model: DEFAULT_MODEL,
  modelContextLength: null,
  provider: 'openrouter',
  providerId: 'openrouter',
  creditSource: '',
  source: 'preference',
}) as ChatModelPreference;

type Given = Partial<Record<keyof ChatModelPreference, unknown>>;

const isObject = (value: unknown): value is Record<string, unknown> => value !== null && typeof value === 'object' && !Array.isArray(value);
const positive = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value) && value > 0;

/** A preference normalised against a base, with the source used unless the given one is "owned" or "durable". */
export function normalizePreference(given: Given, base: ChatModelPreference, defaultSource: PreferenceSource = 'preference'): ChatModelPreference {
  const rawModel = given.model !== undefined && given.model !== null ? given.model : base.model;
  const model = (typeof rawModel === 'string' ? rawModel.trim() : '') || DEFAULT_MODEL;
  const modelContextLength = positive(given.modelContextLength) ? given.modelContextLength : positive(base.modelContextLength) ? base.modelContextLength : null;
  const providerRaw = given.provider !== undefined && given.provider !== null ? given.provider : base.provider;
  const idRaw = given.providerId !== undefined && given.providerId !== null ? given.providerId : base.providerId;
  const providerId = typeof idRaw === 'string' ? idRaw.trim() : '';
  const custom =
    providerRaw === 'openai_compatible' || providerRaw === 'openai-compatible' || (providerId !== '' && providerId !== 'openrouter');
  let creditSource: ChatModelPreference['creditSource'] = '';
  if (custom) creditSource = 'byok';
  else {
    const credit = Object.prototype.hasOwnProperty.call(given, 'creditSource') ? given.creditSource : base.creditSource;
    creditSource = credit === 'house' || credit === 'byok' ? credit : '';
  }
  const source = given.source === 'owned' || given.source === 'durable' ? given.source : defaultSource;
  return {
    model,
    modelContextLength,
    provider: custom ? 'openai_compatible' : 'openrouter',
    providerId: custom ? (providerId !== 'openrouter' ? providerId : '') : 'openrouter',
    creditSource,
    source,
  };
}

export function storedForm(preference: Given, base: ChatModelPreference = INITIAL): StoredChatModelPreference {
  const r = normalizePreference(preference, base, 'owned');
  const stored: StoredChatModelPreference = { model: r.model, modelContextLength: r.modelContextLength, provider: r.provider, providerId: r.providerId };
  if (r.creditSource) stored.creditSource = r.creditSource;
  return stored;
}

const samePreference = (a: ChatModelPreference, b: ChatModelPreference) =>
  a.model === b.model &&
  a.modelContextLength === b.modelContextLength &&
  a.provider === b.provider &&
  a.providerId === b.providerId &&
  a.creditSource === b.creditSource &&
  a.source === b.source;

type PersistHook = (chatId: string, preference: ChatModelPreference) => void;

export interface ChatModelPreferenceStore {
  getChatModelPreference(chatId?: string): ChatModelPreference;
  setChatModelPreference(chatId: string, preference: Given): ChatModelPreference;
  setGlobalChatModelPreference(preference: Given): ChatModelPreference;
  seedGlobalFromTab(preference: Given): ChatModelPreference;
  isGlobalKnown(): boolean;
  registerChat(chatId: string, candidate?: unknown): void;
  seedChatModelPreferences(items: unknown[]): void;
  subscribe(listener: unknown): () => void;
  setPersistenceHook(hook: PersistHook | null): () => void;
  /** Reads the stored global preference again (at load, and when another window wrote it). */
  readStored(value?: string | null): void;
}

/** A fresh store; the page uses the one below, tests make their own. */
export function createChatModelPreferenceStore(): ChatModelPreferenceStore {
  let global: ChatModelPreference = INITIAL;
  let known = false;
  const chats = new Map<string, ChatModelPreference>();
  const listeners = createListenerSet();
  const tell = listeners.tell;
  const persist = createHookSlot<PersistHook>();
  const writeGlobal = () => writeLocal(CHAT_MODEL_PREFERENCE_KEY, JSON.stringify(storedForm(global)));

  const candidateOf = (candidate: unknown): Given | null => {
    if (typeof candidate === 'string') return candidate.trim() ? { model: candidate.trim(), source: 'durable' } : null;
    if (isObject(candidate) && typeof candidate.model === 'string' && candidate.model.trim()) return candidate as Given;
    return null;
  };

  const store: ChatModelPreferenceStore = {
    getChatModelPreference(chatId = '') {
      const id = chatId.trim();
      if (!id) return global;
      store.registerChat(id);
      return chats.get(id)!;
    },
    setChatModelPreference(chatId, preference) {
      const r = normalizePreference(preference, global, 'owned');
      global = { ...r, source: 'preference' };
      known = true;
      writeGlobal();
      const id = (chatId ?? '').trim();
      if (id) {
        chats.set(id, r);
        tell();
        try {
          persist.get()?.(id, r);
        } catch (error) {
          console.warn('[chat-model] Failed to persist chat model:', error);
        }
      } else {
        tell();
      }
      return r;
    },
    setGlobalChatModelPreference(preference) {
      global = normalizePreference(preference, global, 'preference');
      global = { ...global, source: 'preference' };
      writeGlobal();
      known = true;
      tell();
      return global;
    },
    seedGlobalFromTab(preference) {
      const model = typeof preference.model === 'string' ? preference.model.trim() : '';
      if (known || !model || model === DEFAULT_MODEL) return global;
      return store.setGlobalChatModelPreference(preference);
    },
    isGlobalKnown: () => known,
    registerChat(chatId, candidate) {
      const id = (chatId ?? '').trim();
      if (!id) return;
      const given = candidateOf(candidate);
      const existing = chats.get(id);
      if (!given) {
        if (!existing) chats.set(id, { ...global, source: 'preference' });
        return;
      }
      const next = normalizePreference(given, global, given.source === 'durable' ? 'durable' : 'owned');
      if (existing) {
        const keep =
          PRECEDENCE[existing.source] > PRECEDENCE[next.source] ||
          (PRECEDENCE[existing.source] === PRECEDENCE[next.source] && existing.source === 'owned') ||
          samePreference(existing, next);
        if (keep) return;
      }
      chats.set(id, next);
      tell();
    },
    seedChatModelPreferences(items) {
      for (const item of Array.isArray(items) ? items : []) {
        if (typeof item === 'string') {
          store.registerChat(item);
          continue;
        }
        if (!isObject(item)) continue;
        const id = [item.chatId, item.id, item.threadId].find((v) => typeof v === 'string' && v.trim()) as string | undefined;
        if (!id) continue;
        const metadata = isObject(item.metadata) ? item.metadata : {};
        const chatModel = metadata.chatModel;
        if (isObject(chatModel) && typeof chatModel.model === 'string' && chatModel.model.trim()) {
          store.registerChat(id, { ...chatModel, source: 'owned' });
        } else if (typeof item.model === 'string' && item.model.trim()) {
          store.registerChat(id, { model: item.model, source: 'durable' });
        } else {
          store.registerChat(id);
        }
      }
    },
    subscribe: listeners.subscribe,
    setPersistenceHook: persist.set,
    readStored(value = readLocal(CHAT_MODEL_PREFERENCE_KEY)) {
      if (value === null || value === undefined) return;
      let parsed: unknown;
      try {
        parsed = JSON.parse(value);
      } catch {
        return;
      }
      if (!isObject(parsed) || typeof parsed.model !== 'string' || !parsed.model.trim()) return;
      global = { ...normalizePreference(parsed as Given, global, 'preference'), source: 'preference' };
      known = true;
      tell();
    },
  };
  return store;
}

export const chatModelPreferences = createChatModelPreferenceStore();

export const getChatModelPreference = (chatId = '') => chatModelPreferences.getChatModelPreference(chatId);
export const setChatModelPreference = (chatId: string, preference: Given) => chatModelPreferences.setChatModelPreference(chatId, preference);
export const subscribeChatModelPreference = (listener: Listener) => chatModelPreferences.subscribe(listener);
export const seedChatModelPreferences = (items: unknown[]) => chatModelPreferences.seedChatModelPreferences(items);

/** A copy of the settings with a chat's model choice applied. */
export function applyChatModelPreference(settings: LlmSettings, chatId = '', store: ChatModelPreferenceStore = chatModelPreferences): LlmSettings {
  const p = store.getChatModelPreference(chatId);
  const copy: LlmSettings = {
    ...settings,
    model: p.model,
    modelContextLength: p.modelContextLength,
    provider: p.provider,
    creditSource: p.creditSource,
  };
  if (p.provider === 'openai_compatible') {
    const match = settings.customProviders.find((entry) => entryKey(entry) === p.providerId);
    if (match) copy.customProvider = { ...match, model: p.model || match.model };
    else if (p.providerId) copy.customProvider = { ...EMPTY_ENTRY, id: p.providerId, label: p.providerId, model: p.model };
    else copy.customProvider = { ...settings.customProvider, model: p.model || settings.customProvider.model };
  } else {
    delete (copy as Partial<LlmSettings>).customProvider;
  }
  return copy;
}

let storageListening = false;
/** Follows the global preference written by other windows. Called once by the settings provider. */
export function listenForOtherWindows(): void {
  if (storageListening || typeof window === 'undefined') return;
  storageListening = true;
  window.addEventListener('storage', (event) => {
    if (event.key === CHAT_MODEL_PREFERENCE_KEY && event.newValue !== null) chatModelPreferences.readStored(event.newValue);
  });
}
