// The API keys dialog's voice settings: the speech-to-text model, and reading
// replies aloud (model, voice, auto-play).
import type { LlmSettingsValue } from '../../llm/LlmProvider';
import { availableSttModels, findTtsModel, TTS_MODELS } from '../../llm/speechTables';

export type VoiceTab = 'stt' | 'playback';

export function VoiceSettingsSection({ llm, voiceTab, setVoiceTab }: { llm: LlmSettingsValue; voiceTab: VoiceTab; setVoiceTab: (tab: VoiceTab) => void }) {
  const settings = llm.llmSettings;
  const sttRows = availableSttModels(settings);
  const chosenStt = sttRows.find((row) => row.id === settings.sttProvider) ?? sttRows[0];
  const ttsRow = findTtsModel(settings.ttsProvider) ?? TTS_MODELS[0];
  const voices = ttsRow.voices.length ? ttsRow.voices : [{ id: ttsRow.voice, label: 'Default' }];

  return (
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
  );
}
