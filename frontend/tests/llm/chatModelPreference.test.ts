import { beforeEach, describe, expect, it, vi } from 'vitest';

import { applyChatModelPreference, CHAT_MODEL_PREFERENCE_KEY, createChatModelPreferenceStore, normalizePreference } from '../../src/llm/chatModelPreference';
import { normalizeLlmSettings } from '../../src/llm/settingsRecord';
import { createYoloSwitch } from '../../src/llm/yoloSwitch';

beforeEach(() => localStorage.clear());

describe('the chat model preference', () => {
  const base = createChatModelPreferenceStore().getChatModelPreference('');

  it.each([
    [{ model: ' x ' }, { model: 'x', provider: 'openrouter', providerId: 'openrouter', creditSource: '', source: 'preference' }],
    [{ model: '' }, { model: 'z-ai/glm-5.2' }],
    [{ providerId: 'local', provider: 'openrouter' }, { provider: 'openai_compatible', providerId: 'local', creditSource: 'byok' }],
    [{ provider: 'openai-compatible', providerId: 'openrouter' }, { provider: 'openai_compatible', providerId: '', creditSource: 'byok' }],
    [{ creditSource: 'house', source: 'owned' }, { creditSource: 'house', source: 'owned' }],
    [{ modelContextLength: -1 }, { modelContextLength: null }],
  ])('normalises %j', (given, expected) => {
    expect(normalizePreference(given, base)).toMatchObject(expected);
  });

  it('gives a new chat the global preference of that moment', () => {
    const store = createChatModelPreferenceStore();
    store.setGlobalChatModelPreference({ model: 'x-ai/grok-4.7' });
    expect(store.getChatModelPreference('a')).toMatchObject({ model: 'x-ai/grok-4.7', source: 'preference' });
    store.setGlobalChatModelPreference({ model: 'z-ai/glm-5.3' });
    expect(store.getChatModelPreference('a').model).toBe('x-ai/grok-4.7');
    expect(store.getChatModelPreference('b').model).toBe('z-ai/glm-5.3');
  });

  it.each([
    ['preference', { metadata: { chatModel: { model: 'owned/m' } } }, 'owned/m'],
    ['preference', { model: 'durable/m' }, 'durable/m'],
    ['durable', { metadata: { chatModel: { model: 'owned/m' } } }, 'owned/m'],
    ['durable', { model: 'durable/m' }, 'durable/m'],
    ['owned', { metadata: { chatModel: { model: 'owned/m' } } }, 'first'],
    ['owned', { model: 'durable/m' }, 'first'],
  ])('a %s entry seeded with %j keeps %s', (existing, record, expected) => {
    const store = createChatModelPreferenceStore();
    if (existing === 'preference') store.registerChat('c');
    else store.registerChat('c', { model: 'first', source: existing });
    store.seedChatModelPreferences([{ id: 'c', ...record }]);
    const model = store.getChatModelPreference('c').model;
    expect(model).toBe(expected === 'first' ? 'first' : expected);
    if (existing === 'preference') expect(model).toBe(expected);
  });

  it('records a choice, stores the global one and persists the chat', () => {
    const store = createChatModelPreferenceStore();
    const persisted: string[] = [];
    store.setPersistenceHook((chatId, preference) => persisted.push(`${chatId}:${preference.model}`));
    const listener = vi.fn();
    store.subscribe(listener);
    store.subscribe(() => {
      throw new Error('a broken listener');
    });
    store.setChatModelPreference('c', { model: 'fake-coder', provider: 'openai_compatible', providerId: 'local' });
    expect(listener).toHaveBeenCalledTimes(1);
    expect(persisted).toEqual(['c:fake-coder']);
    expect(JSON.parse(localStorage.getItem(CHAT_MODEL_PREFERENCE_KEY)!)).toEqual({
      model: 'fake-coder',
      modelContextLength: null,
      provider: 'openai_compatible',
      providerId: 'local',
      creditSource: 'byok',
    });
    const reread = createChatModelPreferenceStore();
    reread.readStored();
    expect(reread.getChatModelPreference('')).toMatchObject({ model: 'fake-coder', providerId: 'local' });
    expect(reread.isGlobalKnown()).toBe(true);
    reread.readStored('not json');
    reread.readStored('{"model":""}');
    expect(reread.getChatModelPreference('').model).toBe('fake-coder');
  });

  it('seeds the global preference from the tab only once and never with the default', () => {
    const store = createChatModelPreferenceStore();
    expect(store.seedGlobalFromTab({ model: 'z-ai/glm-5.2' }).model).toBe('z-ai/glm-5.2');
    expect(store.isGlobalKnown()).toBe(false);
    expect(store.seedGlobalFromTab({ model: 'x-ai/grok-4.7' }).model).toBe('x-ai/grok-4.7');
    expect(store.seedGlobalFromTab({ model: 'z-ai/glm-5.3' }).model).toBe('x-ai/grok-4.7');
  });

  it('applies a chat whose endpoint is gone as a placeholder that cannot run', () => {
    const store = createChatModelPreferenceStore();
    store.setChatModelPreference('c', { model: 'm', providerId: 'gone' });
    const applied = applyChatModelPreference(normalizeLlmSettings({}), 'c', store);
    expect(applied.customProvider).toEqual({ id: 'gone', label: 'gone', endpoint: '', modelsEndpoint: '', apiKey: '', model: 'm' });
    expect(applied.provider).toBe('openai_compatible');
    store.setChatModelPreference('d', { model: 'x-ai/grok-4.7', provider: 'openrouter', providerId: 'openrouter' });
    expect('customProvider' in applyChatModelPreference(normalizeLlmSettings({}), 'd', store)).toBe(false);
  });
});

describe('the YOLO switch', () => {
  it('keeps each chat as it was switched, and starts every chat it meets in SAFE', () => {
    const yolo = createYoloSwitch();
    const approved: string[] = [];
    yolo.setApprover((chatId) => approved.push(chatId));
    expect(yolo.setChatYolo('', true)).toBe(true);
    expect(yolo.isChatYolo('')).toBe(true);
    expect(approved).toEqual([]);
    // The page's flag (a job holding the window, the person's page-wide switch) seeds no chat.
    expect(yolo.isChatYolo('new')).toBe(false);
    yolo.setChatYolo('a', true);
    expect(approved).toEqual(['a']);
    // One chat switched on is that chat alone: the next chat met, or a folder's new desk, asks.
    expect(yolo.isChatYolo('b')).toBe(false);
    yolo.setYoloAll(false);
    expect(yolo.isChatYolo('a')).toBe(true);
    yolo.setChatYolo('a', false);
    yolo.setYoloAll(true);
    yolo.registerChats(['c', ' ', 3]);
    expect([yolo.isChatYolo('a'), yolo.isChatYolo('c'), yolo.isChatYolo('d'), yolo.isChatYolo('')]).toEqual([false, false, false, true]);
    expect(typeof yolo.subscribe('not a function')).toBe('function');
  });
});
