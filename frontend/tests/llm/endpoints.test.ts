import { afterEach, describe, expect, it } from 'vitest';

import {
  catalogPolicyOf,
  entryDisplayLabel,
  filterByCatalogPolicy,
  listEndpointModels,
  mapModelOntoList,
  modelsEndpointFor,
  normalizeCustomProviders,
  readEndpointModel,
  reduceModelId,
} from '../../src/llm/endpoints';
import type { EndpointModel } from '../../src/llm/types';
import { installScriptedShell, type ScriptedShell } from '../support/scriptedShell';

const model = (value: string, fields: Partial<EndpointModel> = {}): EndpointModel => ({ value, label: value, contextLength: null, promptPrice: null, completionPrice: null, ...fields });

describe('endpoints', () => {
  it.each([
    ['https://api.example.com/v1/chat/completions', 'https://api.example.com/v1/models'],
    ['https://api.example.com/v1/Chat/Completions/', 'https://api.example.com/v1/models'],
    ['https://api.example.com/v1/responses', 'https://api.example.com/v1/models'],
    ['http://127.0.0.1:8080/v1', 'http://127.0.0.1:8080/v1/models'],
    ['  ', ''],
  ])('derives the models address of %j', (url, expected) => {
    expect(modelsEndpointFor(url)).toBe(expected);
  });

  it('keeps one entry per key (the later one), sorted by display label', () => {
    const list = normalizeCustomProviders(
      [
        { endpoint: 'http://b.local/v1', label: 'Zed' },
        { id: 'openai', endpoint: 'https://api.openai.com/v1/chat/completions', apiKey: ' k1 ' },
        { endpoint: 'http://b.local/v1', label: 'Bee' },
        { label: 'no endpoint' },
      ],
      { id: 'openai', endpoint: 'https://api.openai.com/v1/chat/completions', apiKey: 'k2' },
    );
    expect(list.map((e) => [entryDisplayLabel(e), e.apiKey])).toEqual([
      ['Bee', ''],
      ['OpenAI', 'k2'],
    ]);
    expect(entryDisplayLabel({ id: 'http://x/v1', endpoint: 'http://x/v1', label: '' })).toBe('http://x/v1');
    expect(entryDisplayLabel({})).toBe('Custom endpoint');
    expect(catalogPolicyOf({ id: 'gemini' })).toBe('gemini');
    expect(catalogPolicyOf({ id: 'custom' })).toBe('all');
  });

  it.each([
    [{ id: 'm1' }, { value: 'm1', label: 'm1', contextLength: null }],
    [{ id: 'm2', display_name: 'Model Two', top_provider: { context_length: 4096 }, prompt_price: '0.1' }, { value: 'm2', label: 'Model Two', contextLength: 4096, promptPrice: '0.1' }],
    [{ name: 'only-name', max_input_tokens: 1000 }, { value: 'only-name', label: 'only-name', contextLength: 1000 }],
    [{ label: 'no id' }, null],
  ])('reads the listed model %j', (item, expected) => {
    const read = readEndpointModel(item);
    if (expected === null) expect(read).toBeNull();
    else expect(read).toMatchObject(expected);
  });

  it.each([
    ['models/gemini-3.8-flash', 'gemini-3.8-flash'],
    ['Anthropic/Claude-Haiku-4-5', 'claude-haiku-4.5'],
    ['google/gemma-4-31b-it:free', 'gemma-4.31b'],
    ['z-ai/glm-5.2', 'glm-5.2'],
    ['qwen3-8-2-1', 'qwen3.8.2.1'],
  ])('reduces %j to %j', (id, reduced) => {
    expect(reduceModelId(id)).toBe(reduced);
  });

  it('lists catalogue models an endpoint serves under its policy', () => {
    const served = [model('gemini-3.1-pro-preview-001', { contextLength: 2000 }), model('models/gemma-4-31b-it'), model('text-embedding-004')];
    const listed = filterByCatalogPolicy(served, 'gemini');
    expect(listed.map((m) => [m.value, m.catalogValue])).toEqual([
      ['models/gemma-4-31b-it', 'google/gemma-4-31b-it'],
      ['gemini-3.8-flash', 'google/gemini-3.8-flash'],
      ['gemini-3.1-pro-preview-001', 'google/gemini-3.1-pro-preview'],
    ]);
    expect(listed[2]).toMatchObject({ label: 'Gemini 3.1 Pro Preview', contextLength: 2000, promptPrice: '0.000002', supportsVision: true });
    expect(filterByCatalogPolicy(served, 'all')).toBe(served);

    const router = filterByCatalogPolicy([model('z-ai/glm-5.2'), model('deepseek-v4-pro-0813-latest'), model('google/gemma-4-31b-it:free')], 'openrouter');
    expect(router.map((m) => m.catalogValue)).toEqual(['deepseek/deepseek-v4-pro-0813', 'google/gemma-4-31b-it', 'z-ai/glm-5.2']);
  });

  it.each([
    ['google/gemini-3.7-flash', 'gemini-3.8-flash'],
    ['gemini-3.1-pro-preview', 'gemini-3.1-pro-preview-001'],
    ['unlisted/model', 'unlisted/model'],
  ])('maps %j onto a policy list as %j', (chosen, mapped) => {
    const list = filterByCatalogPolicy([model('gemini-3.1-pro-preview-001')], 'gemini');
    expect(mapModelOntoList(chosen, list)).toBe(mapped);
  });
});

describe('an endpoint\'s models in the desktop app', () => {
  let shell: ScriptedShell | null = null;
  afterEach(() => {
    shell?.uninstall();
    shell = null;
  });

  it('are the core\'s listing, in its order, each as the core named it', async () => {
    shell = installScriptedShell({
      vantor_openai_compatible_models: () => [
        { value: 'vendor/large', label: 'Large', contextLength: 128000, promptPrice: 0.000002, completionPrice: 0.000008 },
        { value: 'vendor/small', label: 'vendor/small', contextLength: null },
      ],
    });
    expect(await listEndpointModels({ endpoint: ' http://127.0.0.1:9/v1 ', apiKey: 'k' })).toEqual([
      model('vendor/large', { label: 'Large', contextLength: 128000, promptPrice: '0.000002', completionPrice: '0.000008' }),
      model('vendor/small'),
    ]);
    expect(shell.calls[0].args).toEqual({ endpoint: 'http://127.0.0.1:9/v1', apiKey: 'k', modelsEndpoint: '' });
  });

  it('refuse a listing entry under a key the core does not write', async () => {
    shell = installScriptedShell({ vantor_openai_compatible_models: () => [{ value: 'm', label: 'M', context_length: 9 }] });
    await expect(listEndpointModels({ endpoint: 'http://127.0.0.1:9/v1' })).rejects.toThrow();
  });
});
