// Connecting an OpenAI-compatible provider: choose a preset or a custom URL, paste the key, and
// connect after a live connection test.
import { useEffect, useRef, useState } from 'react';

import { ENDPOINT_PRESETS, findPreset, modelsEndpointFor, testEndpointConnection } from '../../llm/endpoints';
import type { CustomProviderEntry } from '../../llm/types';
import { openExternalUrl } from '../../workspace/tools/osActions';
import { emptyDraft } from './endpointDraft';
import { modelCount } from './keyMask';
import { DialogHeader, Modal } from './Modal';


type Status = 'idle' | 'testing' | 'success' | 'error';

/**
 * The live test of a draft's connection: idle until asked, then testing, then the models it found (and the
 * entry connected half a second later) or the error; any change of provider, address or key starts it over.
 */
function useConnectionTest(draft: CustomProviderEntry, onConnect: (entry: CustomProviderEntry) => void) {
  const [status, setStatus] = useState<Status>('idle');
  const [error, setError] = useState('');
  const [count, setCount] = useState(0);
  const live = useRef(true);
  useEffect(
    () => () => {
      live.current = false;
    },
    [],
  );
  useEffect(() => {
    setStatus('idle');
    setError('');
    setCount(0);
  }, [draft.id, draft.endpoint, draft.apiKey]);

  const custom = draft.id === 'custom';
  const canTest = Boolean(draft.id) && Boolean(draft.endpoint.trim()) && (custom || Boolean(draft.apiKey.trim())) && status !== 'testing' && status !== 'success';

  const test = async () => {
    const endpoint = draft.endpoint.trim();
    const entry: CustomProviderEntry = custom
      ? { ...draft, id: endpoint, label: 'Custom endpoint', endpoint, modelsEndpoint: draft.modelsEndpoint || modelsEndpointFor(endpoint) }
      : { ...draft, endpoint, modelsEndpoint: draft.modelsEndpoint || modelsEndpointFor(endpoint) };
    setStatus('testing');
    setError('');
    try {
      const models = await testEndpointConnection(entry);
      if (!live.current) return;
      setCount(models.length);
      setStatus('success');
      setTimeout(() => {
        if (live.current) onConnect(entry);
      }, 500);
    } catch (reason) {
      if (!live.current) return;
      setStatus('error');
      setError((reason instanceof Error && reason.message) || 'Connection test failed.');
    }
  };
  return { status, error, count, canTest, test };
}

/** The providers to choose from, custom last. */
function PresetChoice({ onChoose }: { onChoose(id: string): void }) {
  return (
    <>
      <h2 className="settings-title">Connect an endpoint.</h2>
      <p className="settings-lede">DeepSeek, Gemini, or any OpenAI-compatible API. Your key stays on this machine.</p>
      <div className="endpoint-presets">
        {[...ENDPOINT_PRESETS.filter((p) => p.id !== 'custom'), ENDPOINT_PRESETS[0]].map((p) => (
          <button key={p.id} type="button" className="endpoint-preset" onClick={() => onChoose(p.id)}>
            {p.label}
          </button>
        ))}
      </div>
    </>
  );
}

/** The chosen provider's address (a custom one's) and key, with the test that connects it. */
function EndpointForm({
  draft,
  onDraftChange,
  connection,
}: {
  draft: CustomProviderEntry;
  onDraftChange(draft: CustomProviderEntry): void;
  connection: ReturnType<typeof useConnectionTest>;
}) {
  const { status, error, count, canTest, test } = connection;
  const focusRef = useRef<HTMLInputElement | null>(null);
  const custom = draft.id === 'custom';
  const preset = draft.id ? findPreset({ id: draft.id }) : undefined;
  const label = draft.label || preset?.label || '';
  useEffect(() => {
    if (draft.id) focusRef.current?.focus();
  }, [draft.id]);

  return (
    <>
      <button type="button" className="settings-back" onClick={() => onDraftChange(emptyDraft(draft.apiKey))}>
        ‹ {label || 'Provider'}
      </button>
      <h2 className="settings-title">Connect {label || 'this endpoint'}.</h2>
      <p className="settings-lede">
        {custom ? 'Paste a chat completions URL. Local servers can be keyless.' : `Paste your ${label || 'this provider'} key. We’ll verify it before saving.`}
        {preset?.docsUrl && (
          <>
            {' '}
            <a
              href={preset.docsUrl}
              onClick={(event) => {
                event.preventDefault();
                openExternalUrl(preset.docsUrl!).catch(() => {});
              }}
            >
              Docs
            </a>
          </>
        )}
      </p>
      {custom && (
        <label className="settings-field">
          <span>Endpoint URL</span>
          <input
            ref={focusRef}
            type="url"
            name="endpoint-url"
            placeholder="https://api.example.com/v1/chat/completions"
            value={draft.endpoint}
            onChange={(event) => onDraftChange({ ...draft, endpoint: event.target.value, modelsEndpoint: modelsEndpointFor(event.target.value) })}
          />
        </label>
      )}
      <label className="settings-field">
        <span>{custom ? 'API key · optional' : 'API key'}</span>
        <input
          ref={custom ? undefined : focusRef}
          type="password"
          name="endpoint-key"
          autoComplete="off"
          placeholder={custom ? 'Leave blank for local servers' : `${label} key`}
          value={draft.apiKey}
          onChange={(event) => onDraftChange({ ...draft, apiKey: event.target.value })}
        />
      </label>
      <button type="button" className="button button-primary settings-wide" disabled={!canTest} onClick={() => void test()}>
        {status === 'testing' ? 'Testing…' : status === 'success' ? 'Connected' : 'Test connection'}
      </button>
      {status === 'success' && <p className="settings-ok">Verified · {modelCount(count)}</p>}
      {status === 'error' && (
        <p className="settings-error" role="alert">
          {error}
        </p>
      )}
    </>
  );
}

export function EndpointDialog({
  draft,
  onDraftChange,
  onClose,
  onConnect,
}: {
  draft: CustomProviderEntry;
  onDraftChange(draft: CustomProviderEntry): void;
  onClose(): void;
  onConnect(entry: CustomProviderEntry): void;
}) {
  // The test outlives going back to the choice, as the dialog does.
  const connection = useConnectionTest(draft, onConnect);
  const choose = (id: string) => {
    const chosen = ENDPOINT_PRESETS.find((p) => p.id === id)!;
    onDraftChange({ id: chosen.id, label: chosen.label, endpoint: chosen.endpoint, modelsEndpoint: chosen.modelsEndpoint, apiKey: draft.apiKey, model: '' });
  };
  return (
    <Modal label="Endpoint" onClose={onClose} className="endpoint-dialog">
      <DialogHeader word="Endpoint" onClose={onClose} />
      {!draft.id ? <PresetChoice onChoose={choose} /> : <EndpointForm draft={draft} onDraftChange={onDraftChange} connection={connection} />}
    </Modal>
  );
}
