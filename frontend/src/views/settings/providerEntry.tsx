// What the API keys dialog and the start view share: the OpenRouter key field's draft and check, and
// the custom endpoint dialog opened from a link.
import { useCallback, useState } from 'react';

import { useLlmSettings } from '../../llm/LlmProvider';
import { verifyOpenRouterKey } from '../../llm/openRouter';
import { announceCustomProviderConnected, type ProviderConnectSource } from '../../llm/providerConnections';
import type { CustomProviderEntry } from '../../llm/types';
import { lazyPartInPlace } from '../../core/lazyPart';
import { emptyDraft } from './endpointDraft';

// The dialog loads when first opened.
const EndpointDialog = lazyPartInPlace(() => import('./EndpointDialog').then((module) => ({ default: module.EndpointDialog })));

export interface OpenRouterKeyEntry {
  draft: string;
  checking: boolean;
  error: string;
  /** The field's new text; clears the last error. */
  edit(value: string): void;
  /** Sets the field's text, leaving the error as it is. */
  setDraft(value: string): void;
  /** Empties the field and its error (the same function on every render). */
  reset(): void;
  /** Checks the draft with OpenRouter and keeps it when it passes; `onSaved` follows a kept key. */
  save(): Promise<void>;
}

export function useOpenRouterKeyEntry(onSaved?: () => void): OpenRouterKeyEntry {
  const llm = useLlmSettings();
  const [draft, setDraft] = useState('');
  const [checking, setChecking] = useState(false);
  const [error, setError] = useState('');

  const save = async () => {
    if (!draft.trim() || checking) return;
    setChecking(true);
    setError('');
    try {
      await verifyOpenRouterKey(draft);
      llm.setOpenRouterApiKey(draft.trim());
      onSaved?.();
    } catch (reason) {
      setError((reason instanceof Error && reason.message) || 'OpenRouter could not verify this key.');
    } finally {
      setChecking(false);
    }
  };

  const edit = useCallback((value: string) => {
    setDraft(value);
    setError('');
  }, []);
  const reset = useCallback(() => edit(''), [edit]);
  return { draft, checking, error, edit, setDraft, reset, save };
}

/**
 * The custom endpoint dialog: `show` opens it on an empty draft; `dialog` is what to render. A
 * provider saved with an endpoint is announced as connected from `source`.
 */
export function useCustomEndpointDialog(source: ProviderConnectSource): { isOpen: boolean; show(): void; dialog: JSX.Element | null } {
  const llm = useLlmSettings();
  const [isOpen, setOpen] = useState(false);
  const [draft, setDraft] = useState<CustomProviderEntry>(emptyDraft());
  const dialog = isOpen ? (
    <EndpointDialog
      draft={draft}
      onDraftChange={setDraft}
      onClose={() => setOpen(false)}
      onConnect={(entry) => {
        if (entry.endpoint) {
          llm.setOpenAICompatibleProvider(entry);
          // The draft's id is the preset's, or "custom" for a typed address (never the address itself).
          announceCustomProviderConnected({ providerId: draft.id, source });
        }
        setOpen(false);
      }}
    />
  ) : null;
  return {
    isOpen,
    show() {
      setDraft(emptyDraft());
      setOpen(true);
    },
    dialog,
  };
}
