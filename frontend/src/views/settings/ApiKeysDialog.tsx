// The API keys dialog: the OpenRouter key, the custom endpoints, the speech-to-text model and
// reading replies aloud.
import { useEffect, useState } from 'react';

import { useLlmSettings } from '../../llm/LlmProvider';
import { OPENROUTER_KEY_PREFIX } from '../../llm/openRouter';
import { CustomEndpointsSection } from './CustomEndpointsSection';
import { ErrorNote } from './ErrorNote';
import { maskKey } from './keyMask';
import { DialogHeader, Modal } from './Modal';
import { useCustomEndpointDialog, useOpenRouterKeyEntry } from './providerEntry';
import { VoiceSettingsSection, type VoiceTab } from './VoiceSettingsSection';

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
  const [voiceTab, setVoiceTab] = useState<VoiceTab>('stt');

  useEffect(() => {
    if (!open) return;
    reset();
    setEditing(!storedKey);
    setVoiceTab('stt');
  }, [open, storedKey, reset]);

  if (!open) return null;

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

        <CustomEndpointsSection llm={llm} onAdd={endpoint.show} />

        <VoiceSettingsSection llm={llm} voiceTab={voiceTab} setVoiceTab={setVoiceTab} />
      </Modal>
      {endpoint.dialog}
    </>
  );
}
