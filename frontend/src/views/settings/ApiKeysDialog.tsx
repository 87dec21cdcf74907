// The API keys dialog: the OpenRouter key, the custom endpoints, the speech-to-text model and
// reading replies aloud.
import { useEffect, useState } from 'react';

import { entryDisplayLabel, entryKey } from '../../llm/endpoints';
import { useLlmSettings } from '../../llm/LlmProvider';
import { OPENROUTER_KEY_PREFIX } from '../../llm/openRouter';
import { availableSttModels, findTtsModel, TTS_MODELS } from '../../llm/speechTables';
import { ErrorNote } from './ErrorNote';
import { maskKey } from './keyMask';
import { DialogHeader, Modal } from './Modal';
import { useCustomEndpointDialog, useOpenRouterKeyEntry } from './providerEntry';

export function ApiKeysDialog({ open, onClose }: { open: boolean; onClose(): void }) {
  const llm = useLlmSettings();
  const settings = llm.llmSettings;
  const storedKey = settings.openRouterApiKey;
  const [editing, setEditing] = useState(!storedKey);
  const key = useOpenRouterKeyEntry(() => {
    key.setDraft('');
    setEditing(false);
  });
  const { draft, checking, reset } = key;
  const endpoint = useCustomEndpointDialog('api_keys_modal');
  const [voiceTab, setVoiceTab] = useState<'stt' | 'playback'>('stt');

  useEffect(() => {
    if (!open) return;
    reset();
    setEditing(!storedKey);
    setVoiceTab('stt');
  }, [open, storedKey, reset]);

  if (!open) return null;

  const sttRows = availableSttModels(settings);
  const chosenStt = sttRows.find((row) => row.id === settings.sttProvider) ?? sttRows[0];
  const ttsRow = findTtsModel(settings.ttsProvider) ?? TTS_MODELS[0];
  const voices = ttsRow.voices.length ? ttsRow.voices : [{ id: ttsRow.voice, label: 'Default' }];

  return (
    <>
      <Modal label="API keys" onClose={onClose} className="api-keys-dialog">
        <DialogHeader word="KEYS" onClose={onClose} />
        <h2 className="settings-title">API keys.</h2>
        <p className="settings-lede">
          OpenRouter and custom endpoints. <span>Keys stay on this machine.</span>
        </p>

        <section className="settings-section" aria-label="OpenRouter">
          <h3 className="settings-section-title">OpenRouter</h3>
          <div className="settings-key-row">
            <input
              type="text"
              name="openrouter-key"
              autoComplete="off"
              spellCheck={false}
              placeholder={`${OPENROUTER_KEY_PREFIX}v1-…`}
              value={!editing && storedKey ? maskKey(storedKey) : draft}
              onFocus={() => setEditing(true)}
              onBlur={() => {
                if (!draft && storedKey) setEditing(false);
              }}
              onChange={(event) => key.edit(event.target.value)}
              onKeyDown={(event) => {
                if (event.key === 'Enter' && !checking) void key.save();
              }}
            />
            {storedKey && (
              <button
                type="button"
                className="button"
                onClick={() => {
                  llm.clearOpenRouterApiKey();
                  key.setDraft('');
                  setEditing(true);
                }}
              >
                Clear
              </button>
            )}
            <button type="button" className="button button-primary" disabled={!draft.trim() || checking} onClick={() => void key.save()}>
              {checking ? 'Checking' : storedKey ? 'Replace' : 'Save'}
            </button>
          </div>
          <ErrorNote text={key.error} />
        </section>

        <section className="settings-section" aria-label="Custom endpoints">
          <div className="settings-section-head">
            <h3 className="settings-section-title">
              Custom endpoints <span className="settings-count">{settings.customProviders.length}</span>
            </h3>
            <button type="button" className="settings-link" onClick={endpoint.show}>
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

        <section className="settings-section">
          <div className="settings-tabs" role="tablist" aria-label="Voice settings">
            <button type="button" role="tab" aria-selected={voiceTab === 'stt'} onClick={() => setVoiceTab('stt')}>
              Speech to text
            </button>
            <button type="button" role="tab" aria-selected={voiceTab === 'playback'} onClick={() => setVoiceTab('playback')}>
              Audio playback
            </button>
          </div>
          {voiceTab === 'stt' ? (
            sttRows.length === 0 ? (
              <p className="settings-note">No transcription models for connected providers.</p>
            ) : (
              <div className="settings-choices">
                {sttRows.map((row) => (
                  <button key={row.id} type="button" className="settings-choice" aria-pressed={row === chosenStt} onClick={() => llm.setSttProvider(row.id)}>
                    <span>{row.shortLabel || row.label}</span>
                    <span className="settings-choice-price">{row.price}</span>
                  </button>
                ))}
              </div>
            )
          ) : (
            <div className="settings-playback">
              <div className="settings-switch-row">
                <span>{settings.ttsEnabled ? 'Enabled' : 'Disabled'}</span>
                <button
                  type="button"
                  role="switch"
                  aria-checked={settings.ttsEnabled}
                  aria-label={settings.ttsEnabled ? 'Disable audio playback' : 'Enable audio playback'}
                  className="settings-switch"
                  onClick={() => {
                    if (settings.ttsEnabled) {
                      llm.setTtsSettings({ ttsEnabled: false });
                      window.dispatchEvent(new Event('vantor:tts-stop'));
                    } else {
                      llm.setTtsSettings({ ttsEnabled: true });
                    }
                  }}
                />
              </div>
              {settings.ttsEnabled && (
                <>
                  <p className="settings-note">Reads assistant prose through your OpenRouter key. Billed per character. Audio caches per message after the first generation.</p>
                  <label className="settings-field">
                    <span>Model</span>
                    <select value={ttsRow.id} onChange={(event) => llm.setTtsSettings({ ttsProvider: event.target.value, ttsVoice: findTtsModel(event.target.value)?.voice })}>
                      {TTS_MODELS.map((row) => (
                        <option key={row.id} value={row.id}>
                          {row.label} · {row.price}
                        </option>
                      ))}
                    </select>
                  </label>
                  <label className="settings-field">
                    <span>Voice</span>
                    <select value={settings.ttsVoice} onChange={(event) => llm.setTtsSettings({ ttsVoice: event.target.value })}>
                      {voices.map((voice) => (
                        <option key={voice.id} value={voice.id}>
                          {voice.label}
                        </option>
                      ))}
                    </select>
                  </label>
                  <label className="settings-check">
                    <input type="checkbox" checked={settings.ttsAutoPlay} onChange={(event) => llm.setTtsSettings({ ttsAutoPlay: event.target.checked })} />
                    Auto-play new replies
                  </label>
                </>
              )}
            </div>
          )}
        </section>
      </Modal>
      {endpoint.dialog}
    </>
  );
}
