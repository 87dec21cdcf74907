// The model picker of a chat: the button that shows the chat's model and the menu that chooses it
// among OpenRouter's catalogue and the models of each custom endpoint.
import { useCallback, useContext, useEffect, useMemo, useRef, useState, type RefObject } from 'react';

import { hasHouseAccess } from '../../llm/account';
import { performanceModeOf } from '../../llm/catalog';
import { setChatModelPreference } from '../../llm/chatModelPreference';
import { useChatModelPreference } from '../../llm/useChatModel';
import { catalogPolicyOf, entryKey, mapModelOntoList } from '../../llm/endpoints';
import { createPortal } from 'react-dom';

import { useLlmSettings } from '../../llm/LlmProvider';
import type { EndpointModel } from '../../llm/types';
import { ShellContext } from '../common/ShellContext';
import { pickerPlacement, useFloating } from './floating';
import { modelChoice } from './modelChoice';
import { ManualModelRow, PickerHead, PickerProviders, PickerTabs } from './ModelPickerParts';
import { EndpointModelRow, OpenRouterModelRow } from './ModelPickerRows';
import {
  emptyText,
  endpointList,
  fallbackTab,
  offeredTabs,
  openRouterList,
  providerRows,
  searchPlaceholder,
  selectedProviderId,
  triggerLabel,
  type PickerTab,
} from './modelPickerLists';
import { useModelLists } from './useModelLists';

export function ModelPicker({ chatId }: { chatId: string }) {
  const llm = useLlmSettings();
  const settings = llm.llmSettings;
  const shell = useContext(ShellContext);
  const preference = useChatModelPreference(chatId);
  const houseAccess = hasHouseAccess();

  const [open, setOpen] = useState(false);
  const [query, setQuery] = useState('');
  const [tab, setTab] = useState<PickerTab>('all');
  const [manualModel, setManualModel] = useState('');
  const triggerRef = useRef<HTMLButtonElement>(null);
  const menuRef = useRef<HTMLDivElement>(null);
  const refs = useRef([triggerRef, menuRef]).current;
  const { live, lists, loadLists } = useModelLists();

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

  const openMenu = () => {
    setQuery('');
    setManualModel('');
    setTab(fallbackTab(rowId, tabs, settings, houseAccess));
    setOpen(true);
    loadLists(rowId, settings);
  };

  const selectedList = row?.entry ? lists[rowId] : undefined;
  usePolicyKeepsModel(chatId, llm, preference, row, rowId, selectedList);

  const { chooseProvider, selectModel } = modelChoice(chatId, llm, preference, lists);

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

  return (
    <>
      <PickerTrigger triggerRef={triggerRef} open={open} chatFast={chatFast} label={label} onClick={() => (open ? setOpen(false) : openMenu())} />
      {open &&
        placement &&
        createPortal(
        <div ref={menuRef} className="floating-menu model-picker-menu" role="dialog" aria-label="Models" style={{ ...placement, position: 'fixed' }}>
          <PickerHead shell={shell} close={() => setOpen(false)} />
          {rows.length > 0 && (
            <PickerProviders
              rows={rows}
              rowId={rowId}
              onChoose={(id) => {
                setQuery('');
                chooseProvider(id);
              }}
            />
          )}
          {selectedList?.status === 'loading' && <p className="settings-note">Loading models</p>}
          {selectedList?.status === 'error' && <p className="settings-error">{selectedList.error}</p>}
          {showManual && <ManualModelRow value={manualModel} onChange={setManualModel} onCommit={commitManual} />}
          {tabs.length >= 2 && <PickerTabs tabs={tabs} tab={tab} onChoose={setTab} />}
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
            {onOpenRouter
              ? orRows.map((item) => <OpenRouterModelRow key={item.value} item={item} preference={preference} llm={llm} selectModel={selectModel} close={() => setOpen(false)} />)
              : epRows.map((item) => <EndpointModelRow key={item.value} item={item} rowId={rowId} preference={preference} llm={llm} onChoose={chooseEndpointModel} />)}
            {count === 0 && <li className="settings-note picker-empty">{emptyText(query, tab, !onOpenRouter)}</li>}
          </ul>
        </div>,
          document.body,
        )}
    </>
  );
}

type PickerRow = ReturnType<typeof providerRows>[number];

/** A policy endpoint keeps the chat's model on an id its list offers. */
function usePolicyKeepsModel(
  chatId: string,
  llm: ReturnType<typeof useLlmSettings>,
  preference: ReturnType<typeof useChatModelPreference>,
  row: PickerRow | undefined,
  rowId: string,
  selectedList: ReturnType<typeof useModelLists>['lists'][string] | undefined,
): void {
  useEffect(() => {
    if (!row?.entry || catalogPolicyOf(row.entry) === 'all' || selectedList?.status !== 'ready') return;
    if (preference.provider !== 'openai_compatible' || !preference.model) return;
    const mapped = mapModelOntoList(preference.model, selectedList.models);
    if (mapped === preference.model) return;
    const item = selectedList.models.find((m) => m.value === mapped);
    llm.setCustomProviderModel(rowId, mapped, { contextLength: item?.contextLength ?? null });
    setChatModelPreference(chatId, { ...preference, model: mapped, source: 'owned' });
  }, [selectedList, rowId, preference.model]); // eslint-disable-line react-hooks/exhaustive-deps
}

/** The button under the composer that shows the chat's model (and fast routing) and opens the menu. */
function PickerTrigger({ triggerRef, open, chatFast, label, onClick }: { triggerRef: RefObject<HTMLButtonElement>; open: boolean; chatFast: boolean; label: string; onClick: () => void }) {
  return (
    <button
      ref={triggerRef}
      type="button"
      className="meta-button model-picker-trigger"
      data-testid="model-picker"
      title={chatFast ? 'Choose model · Fast routing on' : 'Choose model'}
      aria-haspopup="dialog"
      aria-expanded={open}
      onClick={onClick}
    >
      {chatFast && <span aria-hidden="true">⚡</span>}
      <span className="model-picker-label">{label}</span>
    </button>
  );
}
