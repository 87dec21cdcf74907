// The cards of the agent's pending credential requests above the message box
// (outside the desktop only): the key asked for, why, a password field, and
// Skip or Save. For GitHub a button opens the token settings page.
import { useState, type FormEvent } from 'react';

import { useWorkspaceActions } from '../../../workspace/WorkspaceProvider';
import { getWorkspaceSnapshot } from '../../../workspace/store';
import {
  GITHUB_TOKEN_SETTINGS,
  isGitHubRequest,
  saveCredentialRequest,
  skipCredentialRequest,
  useCredentialRequests,
  type CredentialRequest,
} from '../../../workspace/browser/credentialRequests';

function CredentialCard({ request }: { request: CredentialRequest }) {
  const actions = useWorkspaceActions();
  const [value, setValue] = useState('');
  const save = (event: FormEvent) => {
    event.preventDefault();
    if (!value.trim() || request.saving) return;
    void saveCredentialRequest(request.id, value, { getState: getWorkspaceSnapshot, setState: actions.setWorkspaceState }).then((saved) => {
      if (saved) setValue('');
    });
  };
  return (
    <form className="composer-credential" data-testid="credential-card" data-env-key={request.envKey} onSubmit={save}>
      <div className="composer-credential-head">
        <strong>API Key: {request.envKey}</strong>
        {request.saved && <span className="composer-credential-saved">Saved</span>}
      </div>
      <p className="composer-credential-reason">{request.reason || `This key will be stored as ${request.envKey} in workspace ENV.`}</p>
      <div className="composer-credential-row">
        <input
          type="password"
          autoComplete="off"
          spellCheck={false}
          value={value}
          placeholder={`Paste ${request.provider} API key`}
          aria-label={`${request.envKey} value`}
          onChange={(event) => setValue(event.target.value)}
        />
        {isGitHubRequest(request) && (
          <button
            type="button"
            title="Open GitHub token settings"
            aria-label="Open GitHub token settings"
            onClick={() => window.open(GITHUB_TOKEN_SETTINGS, '_blank', 'noopener,noreferrer')}
          >
            ↗
          </button>
        )}
        <button type="button" onClick={() => skipCredentialRequest(request.id)}>
          Skip
        </button>
        <button type="submit" disabled={!value.trim() || request.saving}>
          Save
        </button>
      </div>
      {request.error && (
        <div className="composer-credential-error" role="alert">
          {request.error}
        </div>
      )}
    </form>
  );
}

export function CredentialCards({ chatId, isDesk }: { chatId: string; isDesk: boolean }) {
  const requests = useCredentialRequests(chatId, isDesk);
  if (requests.length === 0) return null;
  return (
    <div className="composer-credentials">
      {requests.map((request) => (
        <CredentialCard key={request.id} request={request} />
      ))}
    </div>
  );
}
