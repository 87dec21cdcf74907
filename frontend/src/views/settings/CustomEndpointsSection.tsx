// The API keys dialog's custom endpoints: each with its key (masked) and
// Clear, and Add.
import { entryDisplayLabel, entryKey } from '../../llm/endpoints';
import type { LlmSettingsValue } from '../../llm/LlmProvider';
import { maskKey } from './keyMask';

export function CustomEndpointsSection({ llm, onAdd }: { llm: LlmSettingsValue; onAdd: () => void }) {
  const settings = llm.llmSettings;
  return (
    <section className="settings-section" aria-label="Custom endpoints">
      <div className="settings-section-head">
        <h3 className="settings-section-title">
          Custom endpoints <span className="settings-count">{settings.customProviders.length}</span>
        </h3>
        <button type="button" className="settings-link" onClick={onAdd}>
          Add
        </button>
      </div>
      <ul className="settings-endpoints">
        {settings.customProviders.map((entry) => (
          <li key={entryKey(entry)} className="settings-endpoint">
            <span className="settings-endpoint-label">{entryDisplayLabel(entry)}</span>
            <span className="settings-endpoint-key">{entry.apiKey ? maskKey(entry.apiKey) : 'No API key saved'}</span>
            <button type="button" className="button" onClick={() => llm.clearCustomProvider(entryKey(entry))}>
              Clear
            </button>
          </li>
        ))}
      </ul>
    </section>
  );
}
