// @vitest-environment node
import { describe, expect, it } from 'vitest';

import { MODEL_CATALOG, PREFERRED_MODELS } from '../../../src/llm/catalog';
import { createChatModelPreferenceStore } from '../../../src/llm/chatModelPreference';
import { filterByCatalogPolicy } from '../../../src/llm/endpoints';
import type { LiveModel } from '../../../src/llm/openRouter';
import { normalizeLlmSettings } from '../../../src/llm/settingsRecord';
import { maskKey } from '../../../src/views/settings/keyMask';
import {
  contextLabel,
  emptyText,
  endpointList,
  fallbackTab,
  mergeLive,
  offeredTabs,
  openRouterList,
  priceLabel,
  providerRows,
  searchPlaceholder,
  selectedProviderId,
  triggerLabel,
} from '../../../src/views/settings/modelPickerLists';

const withKey = normalizeLlmSettings({ openRouterApiKey: 'sk-or-v1-x' });
const local = { id: 'http://127.0.0.1:9/v1', endpoint: 'http://127.0.0.1:9/v1', label: 'Custom endpoint', modelsEndpoint: 'http://127.0.0.1:9/v1/models', apiKey: '', model: '' };
const onlyEndpoint = normalizeLlmSettings({ provider: 'openai_compatible', customProvider: local });
const live = (rows: Partial<LiveModel>[]) => new Map(rows.map((r) => [r.value!, { label: r.value!, contextLength: null, promptPrice: null, completionPrice: null, supportsTools: true, supportsVision: false, ...r } as LiveModel]));
const endpointModel = (value: string, label = value) => ({ value, label, contextLength: null, promptPrice: null, completionPrice: null });

describe('the picker lists', () => {
  it('offers an endpoint alone when there is no OpenRouter key', () => {
    const rows = providerRows(onlyEndpoint, {}, false);
    expect(rows.map((r) => [r.id, r.label, r.countText])).toEqual([[local.id, 'Custom endpoint', '0 models']]);
    expect(offeredTabs(local.id, onlyEndpoint, false)).toEqual(['all']);
    const starred = { ...onlyEndpoint, favoriteModels: [`${local.id}::m1`] };
    expect(offeredTabs(local.id, starred, false)).toEqual(['favorites', 'all']);
    const pref = createChatModelPreferenceStore().getChatModelPreference('');
    expect(selectedProviderId(pref, onlyEndpoint, rows)).toBe(local.id);
  });

  it('offers OpenRouter tabs by key and favourites', () => {
    expect(providerRows(withKey, {}, false)[0]).toMatchObject({ id: 'openrouter', countText: '74 models' });
    expect(offeredTabs('openrouter', withKey, false)).toEqual(['preferred', 'all']);
    expect(offeredTabs('openrouter', { ...withKey, favoriteModels: ['x-ai/grok-4.7'] }, false)).toEqual(['favorites', 'preferred', 'all']);
    expect(fallbackTab('openrouter', ['preferred', 'all'], withKey, false)).toBe('preferred');
  });

  it('shows stale rows last in "All" and keeps catalogue prices of rows with an ignore list', () => {
    const liveList = live(MODEL_CATALOG.filter((r) => r.value !== 'anthropic/claude-haiku-4.5').map((r) => ({ value: r.value, promptPrice: '9', completionPrice: '9' })));
    const all = openRouterList('all', '', withKey, liveList, []);
    expect(all).toHaveLength(74);
    expect(all.at(-1)).toMatchObject({ value: 'anthropic/claude-haiku-4.5', isStale: true });
    expect(all[0].isStale).toBe(false);
    const glm = all.find((r) => r.value === 'z-ai/glm-5.2')!;
    expect([glm.promptPrice, glm.completionPrice]).toEqual(['0.0000006426', '0.0000020196']);
    expect(all.find((r) => r.value === 'x-ai/grok-4.7')!.promptPrice).toBe('9');
    expect(mergeLive(MODEL_CATALOG[0], null).isStale).toBe(false);
  });

  it.each([
    ['preferred', '', PREFERRED_MODELS.length],
    ['preferred', 'GLM', 3],
    ['all', 'grok', 3],
    ['all', 'ANTHROPIC/CLAUDE-OPUS', 3],
    ['all', 'no such model', 0],
    ['favorites', '', 2],
  ] as const)('the %s tab with the query %j lists %i rows', (tab, query, count) => {
    const settings = { ...withKey, favoriteModels: ['x-ai/grok-4.7', 'anthropic/claude-haiku-4.5', 'ep::m'] };
    expect(openRouterList(tab, query, settings, null, [])).toHaveLength(count);
  });

  it('sorts favourites by label and preferred in their order', () => {
    const settings = { ...withKey, favoriteModels: ['x-ai/grok-4.7', 'anthropic/claude-haiku-4.5'] };
    expect(openRouterList('favorites', '', settings, null, []).map((r) => r.label)).toEqual(['Claude Haiku 4.5', 'Grok 4.7']);
    expect(openRouterList('preferred', '', settings, null, []).map((r) => r.value)).toEqual([...PREFERRED_MODELS]);
  });

  it('lists an endpoint\'s models by label, favourites, and a policy endpoint in catalogue order', () => {
    const models = [endpointModel('b-model', 'Beta'), endpointModel('a-model', 'Alpha'), endpointModel('c-model')];
    expect(endpointList('all', '', local.id, local, onlyEndpoint, models).map((m) => m.value)).toEqual(['a-model', 'b-model', 'c-model']);
    expect(endpointList('all', 'bet', local.id, local, onlyEndpoint, models).map((m) => m.value)).toEqual(['b-model']);
    const starred = { ...onlyEndpoint, favoriteModels: [`${local.id}::c-model`] };
    expect(endpointList('favorites', '', local.id, local, starred, models).map((m) => m.value)).toEqual(['c-model']);

    const gemini = { ...local, id: 'gemini', endpoint: 'https://g/v1beta/openai/chat/completions' };
    const served = filterByCatalogPolicy([endpointModel('gemini-3.1-pro-preview'), endpointModel('gemma-4-31b-it')], 'gemini');
    expect(endpointList('all', '', 'gemini', gemini, onlyEndpoint, [...served].reverse()).map((m) => m.catalogValue)).toEqual([
      'google/gemma-4-31b-it',
      'google/gemini-3.8-flash',
      'google/gemini-3.1-pro-preview',
    ]);
    expect(endpointList('preferred', '', 'gemini', gemini, onlyEndpoint, served).map((m) => m.catalogValue)).toEqual([
      'google/gemini-3.1-pro-preview',
      'google/gemini-3.8-flash',
    ]);
  });

  it.each([
    ['0.0000006426', '0.0000020196', '$0.64 / $2.02'],
    ['0.00003', '0.00018', '$30.0 / $180'],
    ['0', '0', 'free'],
    [null, '0.1', ''],
    ['-1', '0', ''],
  ])('prices %j / %j as %j', (prompt, completion, label) => {
    expect(priceLabel(prompt, completion)).toBe(label);
  });

  it.each([
    [1048576, '1M'],
    [262144, '262K'],
    [999, '999'],
    [null, ''],
  ])('shows a context of %j as %j', (n, label) => {
    expect(contextLabel(n)).toBe(label);
  });

  it('labels the trigger, the search and empty lists', () => {
    const base = createChatModelPreferenceStore().getChatModelPreference('');
    expect(triggerLabel(base, withKey)).toBe('GLM 5.2');
    expect(triggerLabel({ ...base, creditSource: 'house' }, withKey)).toBe('Packs · GLM 5.2');
    expect(triggerLabel({ ...base, model: 'vendor/odd-one' }, withKey)).toBe('odd-one');
    expect(triggerLabel({ ...base, provider: 'openai_compatible', providerId: local.id, model: '' }, onlyEndpoint)).toBe('Custom endpoint: choose model');
    expect(triggerLabel({ ...base, provider: 'openai_compatible', providerId: local.id, model: 'glm-5-2' }, onlyEndpoint)).toBe('Custom endpoint: GLM 5.2');
    expect(searchPlaceholder(local.id, 'all', 'Custom endpoint', 'all')).toBe('Search Custom endpoint...');
    expect(searchPlaceholder('openrouter', 'preferred', 'OpenRouter', 'openrouter')).toBe('Search preferred...');
    expect(emptyText('x', 'all', false)).toBe('No models match your search.');
    expect(emptyText('', 'favorites', false)).toBe('Star models to save them here.');
    expect(emptyText('', 'favorites', true)).toBe('No favorites match your search.');
  });

  it.each([
    ['sk-or-v1-ab', 12, 'sk-or-v********'],
    ['x'.repeat(40), 40, `xxxxxxx${'*'.repeat(33)}`],
  ])('masks a key of %i characters', (key, _length, masked) => {
    expect(maskKey(key.length === 11 ? `${key}c` : key)).toBe(masked);
  });
});
