// The model lists the picker shows: OpenRouter's live catalogue and each
// custom endpoint's list, read once when the menu first opens.
import { useEffect, useRef, useState } from 'react';

import { catalogPolicyOf, entryKey, filterByCatalogPolicy, listEndpointModels } from '../../llm/endpoints';
import { fetchOpenRouterModels, type LiveModel } from '../../llm/openRouter';
import type { LlmSettings } from '../../llm/types';
import type { EndpointListState } from './modelPickerLists';

export interface LiveCatalog {
  status: 'idle' | 'loading' | 'ready' | 'error';
  models: Map<string, LiveModel> | null;
  error: string;
}

export function useModelLists() {
  const [live, setLive] = useState<LiveCatalog>({
    status: 'idle',
    models: null,
    error: '',
  });
  const [lists, setLists] = useState<Record<string, EndpointListState | undefined>>({});
  const mounted = useRef(true);
  useEffect(
    () => () => {
      mounted.current = false;
    },
    [],
  );

  const loadLists = (rowId: string, settings: LlmSettings) => {
    if (rowId === 'openrouter' && live.status === 'idle') {
      setLive((l) => ({ ...l, status: 'loading' }));
      fetchOpenRouterModels().then(
        (models) => mounted.current && setLive({ status: 'ready', models: new Map(models.map((m) => [m.value, m])), error: '' }),
        (reason: Error) => mounted.current && setLive({ status: 'error', models: null, error: reason.message }),
      );
    }
    for (const entry of settings.customProviders) {
      const key = entryKey(entry);
      if (!entry.modelsEndpoint || lists[key]) continue;
      setLists((l) => ({ ...l, [key]: { status: 'loading', models: [], error: '' } }));
      listEndpointModels(entry).then(
        (models) => mounted.current && setLists((l) => ({ ...l, [key]: { status: 'ready', models: filterByCatalogPolicy(models, catalogPolicyOf(entry)), error: '' } })),
        (reason: Error) => mounted.current && setLists((l) => ({ ...l, [key]: { status: 'error', models: [], error: reason.message || 'Connection test failed.' } })),
      );
    }
  };

  return { live, lists, loadLists };
}
