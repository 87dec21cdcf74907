// Shown in place of the chat while no model provider is connected: an OpenRouter key, or any
// OpenAI-compatible endpoint.
import { useEffect, useState } from 'react';

import { SERVICE_BASE } from '../../llm/account';
import { OPENROUTER_KEY_PREFIX, OPENROUTER_KEYS_PAGE } from '../../llm/openRouter';
import { BrandMark } from '../common/BrandMark';
import { useWorkspaceSelector } from '../../workspace/store';
import { openExternalUrl } from '../../workspace/tools/osActions';
import { ErrorNote } from './ErrorNote';
import { useCustomEndpointDialog, useOpenRouterKeyEntry } from './providerEntry';

function ExternalLink({ href, children, className }: { href: string; children: string; className?: string }) {
  return (
    <a
      href={href}
      className={className}
      onClick={(event) => {
        event.preventDefault();
        openExternalUrl(href).catch(() => {});
      }}
    >
      {children}
    </a>
  );
}

/** How long after it is first wanted the start view begins to fade in. */
export const PROVIDER_START_DELAY_MS = 1000;

export function ProviderStartView() {
  const key = useOpenRouterKeyEntry();
  const endpoint = useCustomEndpointDialog('empty_state');
  // Once a folder is open the view asks only for a model.
  const folderOpen = useWorkspaceSelector((s) => Boolean(s.desktopWorkspace?.active && s.desktopWorkspace.rootPath));
  // The view fades in a second after it is first wanted (the window's first frames show the files
  // side alone); until then it is not made, so the first frame neither lays out nor paints it unseen.
  const [visible, setVisible] = useState(false);

  useEffect(() => {
    const timer = setTimeout(() => setVisible(true), PROVIDER_START_DELAY_MS);
    return () => clearTimeout(timer);
  }, []);

  if (!visible) return null;
  return (
    <section className="provider-start" data-visible="true" aria-label="Connect a model provider">
      <BrandMark size={40} />
      <h2 className="provider-start-name">Quorvex</h2>
      <p className="provider-start-intro">A local-first coding agent that reads your workspace and edits it with you.</p>
      <p className="provider-start-text">
        It operates client side by default with no login required.
        <br />
        {!folderOpen && 'Open a workspace to begin. '}Agents run locally in <strong>SAFE</strong> mode by default; switch to <strong>YOLO</strong> when you want to live dangerously.
      </p>
      <p className="provider-start-text">
        Best paired with an <ExternalLink href={OPENROUTER_KEYS_PAGE}>OpenRouter key</ExternalLink>, or connect any custom OpenAI-compatible endpoint.
        <br />
        Keys, chats, and code stay on your machine.
        <br />
        <ExternalLink className="provider-start-small" href={`${SERVICE_BASE}/privacy/`}>
          Privacy Policy
        </ExternalLink>
      </p>
      <div className="provider-start-key">
        <input
          type="password"
          name="start-openrouter-key"
          autoComplete="off"
          placeholder={`${OPENROUTER_KEY_PREFIX}v1-…`}
          value={key.draft}
          onChange={(event) => key.edit(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === 'Enter') void key.save();
          }}
        />
        {!key.draft && <ExternalLink href={OPENROUTER_KEYS_PAGE}>Get a Key</ExternalLink>}
        <button type="button" className="button button-primary" disabled={!key.draft.trim() || key.checking} onClick={() => void key.save()}>
          {key.checking ? 'Checking' : 'Save'}
        </button>
      </div>
      <ErrorNote text={key.error} />
      <button type="button" className="settings-link" onClick={endpoint.show}>
        Use a custom model endpoint (beta)
      </button>
      {endpoint.dialog}
    </section>
  );
}
