// The model picker of a chat: the button that shows the chat's model and the menu that chooses it
// among OpenRouter's catalogue and the models of each custom endpoint.
import { useCallback, useContext, useEffect, useMemo, useRef, useState } from 'react';

import { hasHouseAccess } from '../../llm/account';
import { findCatalogModel, performanceModeOf, MODEL_CATALOG } from '../../llm/catalog';
import { setChatModelPreference } from '../../llm/chatModelPreference';
import { useChatModelPreference } from '../../llm/useChatModel';
import { catalogPolicyOf, entryKey, filterByCatalogPolicy, listEndpointModels, mapModelOntoList, reduceModelId } from '../../llm/endpoints';
import { createPortal } from 'react-dom';

import { useLlmSettings } from '../../llm/LlmProvider';
import { fetchOpenRouterModels, type LiveModel } from '../../llm/openRouter';
import type { EndpointModel } from '../../llm/types';
import { ShellContext } from '../common/ShellContext';
import { pickerPlacement, useFloating } from './floating';
import {
  emptyText,
  endpointList,
  fallbackTab,
  offeredTabs,
  openRouterList,
  priceLabel,
  providerRows,
  searchPlaceholder,
  secondLine,
  selectedProviderId,
  triggerLabel,
  type EndpointListState,
  type PickerRow,
  type PickerTab,
} from './modelPickerLists';

const TAB_LABELS: Record<PickerTab, string> = { favorites: 'Favorites', preferred: 'Preferred', all: 'All', packs: 'Packs' };

export function ModelPicker({ chatId }: { chatId: string }) {
  const llm = useLlmSettings();
  const settings = llm.llmSettings;
  const shell = useContext(ShellContext);
  const preference = useChatModelPreference(chatId);
  const houseAccess = hasHouseAccess();

  const [open, setOpen] = useState(false);
  const [query, setQuery] = useState('');
  const [tab, setTab] = useState<PickerTab>('all');
  const [live, setLive] = useState<{ status: 'idle' | 'loading' | 'ready' | 'error'; models: Map<string, LiveModel> | null; error: string }>({
    status: 'idle',
    models: null,
    error: '',
  });
  const [lists, setLists] = useState<Record<string, EndpointListState | undefined>>({});
  const [manualModel, setManualModel] = useState('');
  const triggerRef = useRef<HTMLButtonElement>(null);
  const menuRef = useRef<HTMLDivElement>(null);
  const refs = useRef([triggerRef, menuRef]).current;
  const mounted = useRef(true);
  useEffect(
    () => () => {
      mounted.current = false;
    },
    [],
  );

  const rows = providerRows(settings, lists, houseAccess);
  const rowId = selectedProviderId(preference, settings, rows);
  const row = rows.find((r) => r.id === rowId);
  const tabs = offeredTabs(rowId, settings, houseAccess);

  const close = useCallback(() => setOpen(false), []);
  const placement = useFloating(open, refs as never, close, () =>
    triggerRef.current ? pickerPlacement(triggerRef.current.getBoundingClientRect(), { width: window.innerWidth, height: window.innerHeight }, rows.length) : null,
  );

  useEffect(() => {
    if (!tabs.includes(tab)) setTab(fallbackTab(rowId, tabs, settings, houseAccess));
  }, [tabs.join(','), rowId]); // eslint-disable-line react-hooks/exhaustive-deps

  const loadLists = () => {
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

  const openMenu = () => {
    setQuery('');
    setManualModel('');
    setTab(fallbackTab(rowId, tabs, settings, houseAccess));
    setOpen(true);
    loadLists();
  };

  // A policy endpoint keeps the chat's model on an id its list offers.
  const selectedList = row?.entry ? lists[rowId] : undefined;
  useEffect(() => {
    if (!row?.entry || catalogPolicyOf(row.entry) === 'all' || selectedList?.status !== 'ready') return;
    if (preference.provider !== 'openai_compatible' || !preference.model) return;
    const mapped = mapModelOntoList(preference.model, selectedList.models);
    if (mapped === preference.model) return;
    const item = selectedList.models.find((m) => m.value === mapped);
    llm.setCustomProviderModel(rowId, mapped, { contextLength: item?.contextLength ?? null });
    setChatModelPreference(chatId, { ...preference, model: mapped, source: 'owned' });
  }, [selectedList, rowId, preference.model]); // eslint-disable-line react-hooks/exhaustive-deps

  const chooseProvider = (id: string) => {
    setQuery('');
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

  const chooseEndpointModel = (item: EndpointModel) => {
    llm.setCustomProviderModel(rowId, item.value, { contextLength: item.contextLength });
    selectModel(item.value, item.contextLength, rowId);
    setOpen(false);
  };

  const commitManual = () => {
    const id = manualModel.trim();
    if (!id) return;
    llm.setCustomProviderModel(rowId, id, { contextLength: null });
    selectModel(id, null, rowId);
    setManualModel('');
    setOpen(false);
  };

  const onOpenRouter = rowId === 'openrouter';
  const chatFast = preference.provider === 'openrouter' && preference.creditSource !== 'house' && performanceModeOf(settings, preference.model) === 'fast';
  // A chat whose provider is not offered (OpenRouter without a key) shows the endpoint it would use.
  const wanted = preference.provider === 'openai_compatible' ? preference.providerId || entryKey(settings.customProvider) : 'openrouter';
  const shown =
    !rows.some((r) => r.id === wanted) && row?.entry
      ? { ...preference, provider: 'openai_compatible' as const, providerId: row.id, model: row.entry.model, creditSource: 'byok' as const }
      : preference;
  const label = triggerLabel(shown, settings);
  const policy = row?.entry ? catalogPolicyOf(row.entry) : 'openrouter';
  const orRows = useMemo(() => (onOpenRouter ? openRouterList(tab, query, settings, live.models, []) : []), [onOpenRouter, tab, query, settings, live.models]);
  const epRows = row?.entry ? endpointList(tab, query, rowId, row.entry, settings, selectedList?.models ?? []) : [];
  const count = onOpenRouter ? orRows.length : epRows.length;
  const showManual = Boolean(row?.entry) && (!row!.entry!.modelsEndpoint || selectedList?.status === 'error');

  const renderOpenRouterRow = (item: PickerRow) => {
    const selected = item.value === preference.model && preference.creditSource !== 'house';
    const fastMode = item.performance?.fast;
    const fastOn = fastMode !== undefined && performanceModeOf(settings, item.value) === 'fast';
    const prices = fastOn && fastMode ? { p: fastMode.promptPrice, c: fastMode.completionPrice } : { p: item.promptPrice, c: item.completionPrice };
    const starred = settings.favoriteModels.includes(item.value);
    return (
      <li key={item.value} className="picker-row" aria-selected={selected} data-model={item.value}>
        <button
          type="button"
          className="picker-row-main"
          onClick={() => {
            selectModel(item.value, item.contextLength, 'openrouter');
            setOpen(false);
          }}
        >
          <span className="picker-row-label">
            {item.label}
            {item.supportsVision && (
              <span className="picker-icon" title="Accepts image attachments">
                ▣
              </span>
            )}
            {item.isStale && (
              <span className="picker-icon" title="Not returned by the live OpenRouter catalog">
                !
              </span>
            )}
          </span>
          <span className="picker-row-second">{secondLine(prices.p, prices.c, item.contextLength, item.value)}</span>
        </button>
        {fastMode && (
          <button
            type="button"
            className="picker-fast"
            aria-pressed={fastOn}
            title={
              fastOn
                ? `Fast routing on · ${priceLabel(fastMode.promptPrice, fastMode.completionPrice) || 'higher throughput providers'}`
                : `Enable Fast · routes to ${fastMode.label || 'Fast'} providers at higher price`
            }
            onClick={() => {
              if (item.value !== preference.model || preference.creditSource === 'house') {
                selectModel(item.value, item.contextLength, 'openrouter', 'byok');
                if (!fastOn) llm.setModelPerformanceMode(item.value, 'fast');
              } else {
                llm.toggleModelPerformanceFast(item.value);
              }
            }}
          >
            {fastOn ? `Fast ${priceLabel(fastMode.promptPrice, fastMode.completionPrice)}` : 'Fast'}
          </button>
        )}
        <button type="button" className="picker-star" aria-pressed={starred} title={starred ? 'Unfavorite model' : 'Favorite model'} onClick={() => llm.toggleFavoriteModel(item.value)}>
          {starred ? '★' : '☆'}
        </button>
      </li>
    );
  };

  const renderEndpointRow = (item: EndpointModel) => {
    const selected = item.value === preference.model && preference.provider === 'openai_compatible';
    const starred = settings.favoriteModels.includes(`${rowId}::${item.value}`);
    return (
      <li key={item.value} className="picker-row" aria-selected={selected} data-model={item.value}>
        <button type="button" className="picker-row-main" onClick={() => chooseEndpointModel(item)}>
          <span className="picker-row-label">
            {item.label || item.value}
            {item.supportsVision && (
              <span className="picker-icon" title="Accepts image attachments">
                ▣
              </span>
            )}
          </span>
          <span className="picker-row-second">{secondLine(item.promptPrice, item.completionPrice, item.contextLength, item.value)}</span>
        </button>
        <button type="button" className="picker-star" aria-pressed={starred} title={starred ? 'Unfavorite model' : 'Favorite model'} onClick={() => llm.toggleFavoriteModel(item.value, rowId)}>
          {starred ? '★' : '☆'}
        </button>
      </li>
    );
  };

  return (
    <>
      <button
        ref={triggerRef}
        type="button"
        className="meta-button model-picker-trigger"
        data-testid="model-picker"
        title={chatFast ? 'Choose model · Fast routing on' : 'Choose model'}
        aria-haspopup="dialog"
        aria-expanded={open}
        onClick={() => (open ? setOpen(false) : openMenu())}
      >
        {chatFast && <span aria-hidden="true">⚡</span>}
        <span className="model-picker-label">{label}</span>
      </button>
      {open &&
        placement &&
        createPortal(
        <div ref={menuRef} className="floating-menu model-picker-menu" role="dialog" aria-label="Models" style={{ ...placement, position: 'fixed' }}>
          <div className="picker-head">
            <strong>Models</strong>
            {shell && (
              <button
                type="button"
                className="settings-link"
                onClick={() => {
                  setOpen(false);
                  shell.chrome.openApiKeys();
                }}
              >
                API keys
              </button>
            )}
            <button type="button" className="settings-close" title="Close" aria-label="Close" onClick={() => setOpen(false)}>
              ×
            </button>
          </div>
          {rows.length > 0 && (
            <ul className="picker-providers">
              {rows.map((r) => (
                <li key={r.id}>
                  <button type="button" className="picker-provider" aria-pressed={r.id === rowId} onClick={() => chooseProvider(r.id)}>
                    <span>via {r.label}</span>
                    <span className="picker-count">{r.countText}</span>
                  </button>
                </li>
              ))}
            </ul>
          )}
          {selectedList?.status === 'loading' && <p className="settings-note">Loading models</p>}
          {selectedList?.status === 'error' && <p className="settings-error">{selectedList.error}</p>}
          {showManual && (
            <div className="settings-key-row">
              <input
                type="text"
                placeholder="Model id"
                value={manualModel}
                onChange={(event) => setManualModel(event.target.value)}
                onKeyDown={(event) => event.key === 'Enter' && commitManual()}
              />
              <button type="button" className="button" onClick={commitManual}>
                Set
              </button>
            </div>
          )}
          {tabs.length >= 2 && (
            <div className="settings-tabs" role="tablist">
              {tabs.map((t) => (
                <button key={t} type="button" role="tab" aria-selected={t === tab} onClick={() => setTab(t)}>
                  {TAB_LABELS[t]}
                </button>
              ))}
            </div>
          )}
          {onOpenRouter && live.status === 'error' && <p className="settings-error">{live.error}</p>}
          <div className="picker-search">
            <input
              type="search"
              autoFocus
              placeholder={searchPlaceholder(rowId, tab, row?.label ?? '', policy)}
              value={query}
              onChange={(event) => setQuery(event.target.value)}
            />
            <span className="picker-count">{count}</span>
          </div>
          <ul className="picker-list">
            {onOpenRouter ? orRows.map(renderOpenRouterRow) : epRows.map(renderEndpointRow)}
            {count === 0 && <li className="settings-note picker-empty">{emptyText(query, tab, !onOpenRouter)}</li>}
          </ul>
        </div>,
          document.body,
        )}
    </>
  );
}
