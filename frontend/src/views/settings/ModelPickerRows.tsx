// One row of the model picker's list: a model of OpenRouter's catalogue (with
// its Fast routing switch) or of a custom endpoint's list, each with its star.
import { performanceModeOf } from '../../llm/catalog';
import type { ChatModelPreference } from '../../llm/chatModelPreference';
import type { LlmSettingsValue } from '../../llm/LlmProvider';
import type { EndpointModel } from '../../llm/types';
import { priceLabel, secondLine, type PickerRow } from './modelPickerLists';

export function OpenRouterModelRow({
  item,
  preference,
  llm,
  selectModel,
  close,
}: {
  item: PickerRow;
  preference: ChatModelPreference;
  llm: LlmSettingsValue;
  selectModel: (model: string, contextLength: number | null, providerId: string, creditSource?: 'house' | 'byok') => void;
  close: () => void;
}) {
  const settings = llm.llmSettings;
  const selected = item.value === preference.model && preference.creditSource !== 'house';
  const fastMode = item.performance?.fast;
  const fastOn = fastMode !== undefined && performanceModeOf(settings, item.value) === 'fast';
  const prices = fastOn && fastMode ? { p: fastMode.promptPrice, c: fastMode.completionPrice } : { p: item.promptPrice, c: item.completionPrice };
  const starred = settings.favoriteModels.includes(item.value);
  return (
    <li className="picker-row" aria-selected={selected} data-model={item.value}>
      <button
        type="button"
        className="picker-row-main"
        onClick={() => {
          selectModel(item.value, item.contextLength, 'openrouter');
          close();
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
}

export function EndpointModelRow({
  item,
  rowId,
  preference,
  llm,
  onChoose,
}: {
  item: EndpointModel;
  rowId: string;
  preference: ChatModelPreference;
  llm: LlmSettingsValue;
  onChoose: (item: EndpointModel) => void;
}) {
  const selected = item.value === preference.model && preference.provider === 'openai_compatible';
  const starred = llm.llmSettings.favoriteModels.includes(`${rowId}::${item.value}`);
  return (
    <li className="picker-row" aria-selected={selected} data-model={item.value}>
      <button type="button" className="picker-row-main" onClick={() => onChoose(item)}>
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
}
