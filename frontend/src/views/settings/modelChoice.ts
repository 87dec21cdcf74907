// What choosing in the model picker does to the chat's model preference and
// the settings: a provider (keeping the model where the new provider has
// it), or a model of OpenRouter or of an endpoint.
import { findCatalogModel, MODEL_CATALOG } from '../../llm/catalog';
import { setChatModelPreference, type ChatModelPreference } from '../../llm/chatModelPreference';
import { catalogPolicyOf, entryKey, mapModelOntoList, reduceModelId } from '../../llm/endpoints';
import type { LlmSettingsValue } from '../../llm/LlmProvider';
import type { EndpointListState } from './modelPickerLists';

export function modelChoice(chatId: string, llm: LlmSettingsValue, preference: ChatModelPreference, lists: Record<string, EndpointListState | undefined>) {
  const settings = llm.llmSettings;

  const chooseProvider = (id: string) => {
    if (id === 'openrouter') {
      llm.setActiveModelProvider('openrouter');
      let model = preference.model;
      if (preference.provider !== 'openrouter') {
        const reduced = reduceModelId(model);
        model = MODEL_CATALOG.find((r) => reduceModelId(r.value) === reduced)?.value ?? (findCatalogModel(settings.model) ? settings.model : model);
      }
      setChatModelPreference(chatId, { model, provider: 'openrouter', providerId: 'openrouter' });
      return;
    }
    const entry = settings.customProviders.find((e) => entryKey(e) === id);
    if (!entry) return;
    const list = lists[id]?.models ?? [];
    const model = catalogPolicyOf(entry) !== 'all' ? mapModelOntoList(preference.model || entry.model, list) : entry.model || preference.model;
    llm.setActiveModelProvider(id);
    setChatModelPreference(chatId, { model, modelContextLength: null, provider: 'openai_compatible', providerId: id, creditSource: 'byok' });
  };

  const selectModel = (model: string, contextLength: number | null, providerId: string, creditSource: 'house' | 'byok' = 'byok') => {
    if (providerId === 'openrouter') {
      if (!findCatalogModel(model)) {
        console.warn('[model-picker] rejected unknown OpenRouter model:', model);
        return;
      }
      llm.setLLMModel(model, { contextLength });
    }
    setChatModelPreference(chatId, {
      model,
      modelContextLength: contextLength ?? preference.modelContextLength,
      provider: providerId === 'openrouter' ? 'openrouter' : 'openai_compatible',
      providerId,
      creditSource: providerId === 'openrouter' ? creditSource : 'byok',
    });
  };

  return { chooseProvider, selectModel };
}
