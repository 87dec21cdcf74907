// @vitest-environment node
import { describe, expect, it } from 'vitest';

import {
  canonicalModelId,
  contextTokenBudget,
  findCatalogModel,
  MODEL_CATALOG,
  modelPrices,
  normalizePerformanceMode,
  openRouterRoutingPreferences,
  routingWithCoreweaveIgnored,
} from '../../src/llm/catalog';
import { MODEL_ALIASES } from '../../src/llm/catalogData';
import { priceLabel } from '../../src/views/settings/modelPickerLists';

describe('the model catalogue', () => {
  it('holds 74 rows, 51 with vision, all with tools, in display order', () => {
    expect(MODEL_CATALOG).toHaveLength(74);
    expect(MODEL_CATALOG.filter((row) => row.supportsVision)).toHaveLength(51);
    expect(MODEL_CATALOG.every((row) => row.supportsTools)).toBe(true);
    expect(MODEL_CATALOG[0].value).toBe('anthropic/claude-haiku-4.5');
    expect(MODEL_CATALOG[73].value).toBe('z-ai/glm-5.3-flash');
    expect(new Set(MODEL_CATALOG.map((row) => row.value)).size).toBe(74);
    expect(Object.keys(MODEL_ALIASES)).toHaveLength(18);
    for (const target of Object.values(MODEL_ALIASES)) expect(findCatalogModel(target)?.value).toBe(target);
  });

  it('has exactly the listed fast, no-fallback, ignore-list and free rows', () => {
    const ids = (keep: (row: (typeof MODEL_CATALOG)[number]) => boolean) => MODEL_CATALOG.filter(keep).map((row) => row.value).sort();
    expect(ids((row) => Boolean(row.performance?.fast))).toEqual(
      ['deepseek/deepseek-v4-flash-0731', 'deepseek/deepseek-v4.1-flash', 'minimax/minimax-m2.7', 'openai/gpt-oss-120b', 'z-ai/glm-5.2'].sort(),
    );
    expect(ids((row) => row.providers?.allow_fallbacks === false)).toEqual(['x-ai/grok-4.5', 'x-ai/grok-4.6', 'x-ai/grok-4.7']);
    expect(ids((row) => Boolean(row.providers?.ignore))).toEqual(['z-ai/glm-5.2', 'z-ai/glm-5.3']);
    expect(ids((row) => row.promptPrice === '0' && row.completionPrice === '0')).toEqual(
      ['google/gemma-4-31b-it:free', 'nvidia/nemotron-3-nano-omni-30b-a3b-reasoning:free', 'nvidia/nemotron-3.5-lightning:free'],
    );
    expect(findCatalogModel('meituan/longcat-2.0')?.contextLength).toBe(1048756);
    expect(priceLabel('0', '0')).toBe('free');
  });

  it.each([
    [' deepseek/deepseek-v4-pro ', 'deepseek/deepseek-v4-pro-0813'],
    ['gemini-3.7-flash', 'google/gemini-3.8-flash'],
    ['stealth/ox-alpha', 'z-ai/glm-5.3-flash'],
    ['z-ai/glm-5.2', 'z-ai/glm-5.2'],
    ['someone/else', 'someone/else'],
  ])('maps %j to %j', (id, canonical) => {
    expect(canonicalModelId(id)).toBe(canonical);
  });

  it.each([
    ['z-ai/glm-5.2', 'fast', 'fast'],
    ['z-ai/glm-5.2', '', 'default'],
    ['z-ai/glm-5.3', 'fast', 'default'],
    ['not/in-catalogue', 'fast', 'default'],
    ['z-ai/glm-5.2', 'turbo', 'default'],
  ])('normalises the mode of %s %j to %s', (model, mode, expected) => {
    expect(normalizePerformanceMode(model, mode)).toBe(expected);
  });

  it('gives the routing of a model in a mode', () => {
    const glmIgnore = findCatalogModel('z-ai/glm-5.2')!.providers!.ignore!;
    expect(openRouterRoutingPreferences('z-ai/glm-5.2', 'fast')).toEqual({ ignore: glmIgnore, sort: 'throughput' });
    expect(openRouterRoutingPreferences('z-ai/glm-5.2', 'default')).toEqual({ only: findCatalogModel('z-ai/glm-5.2')!.providers!.only, ignore: glmIgnore });
    expect(openRouterRoutingPreferences('x-ai/grok-4.7')).toEqual({ only: ['xai'], allow_fallbacks: false });
    expect(openRouterRoutingPreferences('google/gemma-4-31b-it:free')).toBeNull();
    expect(routingWithCoreweaveIgnored(openRouterRoutingPreferences('unknown/model'))).toEqual({ ignore: ['coreweave'] });
    expect(routingWithCoreweaveIgnored({ ignore: ['coreweave'] })).toEqual({ ignore: ['coreweave'] });
  });

  it.each([
    ['z-ai/glm-5.2', 'fast', '0.0000014', '0.0000044'],
    ['z-ai/glm-5.2', 'default', '0.0000006426', '0.0000020196'],
    ['outside/catalogue', 'default', null, null],
  ])('prices %s in %s', (model, mode, prompt, completion) => {
    expect(modelPrices(model, mode)).toEqual({ promptPrice: prompt, completionPrice: completion });
  });

  it.each([
    [{ model: 'z-ai/glm-5.2' }, 256000],
    [{ model: 'z-ai/glm-5.2', maxContextTokens: 300000 }, 256000],
    [{ model: 'z-ai/glm-5.2', maxContextTokens: 80000 }, 80000],
    [{ model: 'fake-coder' }, 96000],
    [{ model: 'fake-coder', modelContextLength: 65536 }, 49152],
    [{ model: 'anthropic/claude-haiku-4.5' }, 150000],
  ])('budgets %j at %i tokens', (settings, budget) => {
    expect(contextTokenBudget(settings)).toBe(budget);
  });
});
