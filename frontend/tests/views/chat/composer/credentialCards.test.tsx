import { act, useEffect } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { LlmProvider } from '../../../../src/llm/LlmProvider';
import { Composer } from '../../../../src/views/chat/composer/Composer';
import { CredentialCards } from '../../../../src/views/chat/composer/CredentialCards';
import {
  requestCredential,
  resetCredentialRequestsForTests,
  setCredentialReplyHandler,
  setLocalTunnelSender,
} from '../../../../src/workspace/browser/credentialRequests';
import { useWorkspaceActions, WorkspaceProvider } from '../../../../src/workspace/WorkspaceProvider';
import { getWorkspaceSnapshot } from '../../../../src/workspace/store';
import type { WorkspacePatch } from '../../../../src/workspace/types';
import { installScriptedShell, settle } from '../../../support/scriptedShell';
import { testRoot } from '../../../support/testRoot';

const page = testRoot({ after: () => resetCredentialRequestsForTests() });
afterEach(() => vi.restoreAllMocks());

function Seed({ patch }: { patch: WorkspacePatch }) {
  const actions = useWorkspaceActions();
  useEffect(() => actions.setWorkspaceState(patch), []);
  return null;
}

async function mount(patch: WorkspacePatch = {}, chatId = 'desk-1') {
  const replies: string[] = [];
  setCredentialReplyHandler((message) => replies.push(message));
  await act(async () => {
    page.root.render(
      <WorkspaceProvider>
        <Seed patch={patch} />
        <CredentialCards chatId={chatId} isDesk />
      </WorkspaceProvider>,
    );
    await settle();
  });
  return replies;
}

const cards = () => Array.from(page.container.querySelectorAll<HTMLFormElement>('[data-testid="credential-card"]'));
const button = (card: Element, label: string) =>
  Array.from(card.querySelectorAll('button')).find((b) => b.textContent === label || b.title === label) as HTMLButtonElement | undefined;

async function type(card: Element, value: string) {
  const input = card.querySelector('input') as HTMLInputElement;
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
  await act(async () => {
    setter.call(input, value);
    input.dispatchEvent(new Event('input', { bubbles: true }));
  });
}

async function click(target: HTMLButtonElement | undefined) {
  await act(async () => {
    target!.click();
    await settle();
  });
}

describe('credential request cards', () => {
  it('show the key, the reason, the field and the buttons', async () => {
    await mount();
    await act(async () => {
      requestCredential({ provider: 'github', envKey: 'github token', keyId: 'k1' });
      window.dispatchEvent(new CustomEvent('vantor:request-project-env-key', { detail: { provider: 'OpenAI', env_key: 'OPENAI_API_KEY', reason: 'Needed for embeddings.' } }));
    });
    const [github, openai] = cards();
    expect(github.textContent).toContain('API Key: GITHUB_TOKEN');
    expect(github.textContent).toContain('This key will be stored as GITHUB_TOKEN in workspace ENV.');
    expect(github.querySelector('input')?.getAttribute('type')).toBe('password');
    expect(github.querySelector('input')?.placeholder).toBe('Paste github API key');
    expect(button(github, 'Open GitHub token settings')).toBeDefined();
    expect(button(github, 'Save')?.disabled).toBe(true);
    expect(openai.textContent).toContain('API Key: OPENAI_API_KEY');
    expect(openai.textContent).toContain('Needed for embeddings.');
    expect(openai.querySelector('input')?.placeholder).toBe('Paste OpenAI API key');
    expect(button(openai, 'Open GitHub token settings')).toBeUndefined();
  });

  it('a request of another chat shows only in that chat', async () => {
    await mount({}, 'desk-1');
    await act(async () => {
      requestCredential({ provider: 'github', chatId: 'side-9' });
    });
    expect(cards()).toHaveLength(0);
  });

  it('saving in a browser folder keeps the trimmed value as a session credential and tells the agent', async () => {
    const replies = await mount({ localRootHandle: {}, opfsRootHandle: {} });
    await act(async () => {
      requestCredential({ provider: 'github', envKey: 'GITHUB_TOKEN' });
    });
    await type(cards()[0], '  ghp_abc  ');
    expect(button(cards()[0], 'Save')?.disabled).toBe(false);
    await click(button(cards()[0], 'Save'));
    expect(getWorkspaceSnapshot().browserSessionCredentials).toEqual({ GITHUB_TOKEN: 'ghp_abc' });
    expect(replies).toEqual(['User connected workspace credential.\nProvider: github\nENV key: GITHUB_TOKEN']);
    expect(cards()[0].textContent).toContain('Saved');
    expect(cards()[0].querySelector('input')?.value).toBe('');
  });

  it.each([
    ['the tunnel takes it', async () => ({ ok: true }), null],
    ['the tunnel refuses', async () => ({ ok: false, error: 'Workspace ENV is read-only.' }), 'Workspace ENV is read-only.'],
    ['the tunnel refuses without a reason', async () => ({ ok: false }), 'Could not save key to local tunnel.'],
    ['the tunnel is not reachable', null, 'Could not save key to local tunnel.'],
  ])('on a tunnel: %s', async (_, answer, error) => {
    const sent: unknown[] = [];
    if (answer) setLocalTunnelSender(async (message) => (sent.push(message), answer()));
    const replies = await mount({ linkStatus: 'connected' });
    await act(async () => {
      requestCredential({ provider: 'openai', envKey: 'OPENAI_API_KEY', purpose: '' });
    });
    await type(cards()[0], 'sk-1');
    await click(button(cards()[0], 'Save'));
    if (answer) expect(sent).toEqual([{ type: 'workspace_env_set', provider: 'openai', purpose: 'workspace', envKey: 'OPENAI_API_KEY', value: 'sk-1' }]);
    expect(getWorkspaceSnapshot().browserSessionCredentials).toEqual({});
    const alert = cards()[0].querySelector('[role="alert"]');
    if (error) {
      expect(alert?.textContent).toBe(error);
      expect(replies).toEqual([]);
      expect(cards()[0].querySelector('input')?.value).toBe('sk-1');
    } else {
      expect(alert).toBeNull();
      expect(replies).toHaveLength(1);
    }
  });

  it('skipping removes the card and tells the agent', async () => {
    const replies = await mount();
    await act(async () => {
      requestCredential({ provider: 'stripe', envKey: 'STRIPE_SECRET', keyId: 'stripe-live' });
    });
    await click(button(cards()[0], 'Skip'));
    expect(cards()).toHaveLength(0);
    expect(replies).toEqual(['User skipped API key request.\nProvider: stripe\nENV key: STRIPE_SECRET\nKey ID: stripe-live']);
  });

  it('the GitHub button opens the token settings in a new tab', async () => {
    const open = vi.spyOn(window, 'open').mockImplementation(() => null);
    await mount();
    await act(async () => {
      requestCredential({ provider: 'github' });
    });
    await click(button(cards()[0], 'Open GitHub token settings'));
    expect(open).toHaveBeenCalledWith('https://github.com/settings/tokens', '_blank', 'noopener,noreferrer');
  });
});

describe('the composer', () => {
  async function composerCards(desktop: boolean): Promise<number> {
    const shell = desktop ? installScriptedShell({ vantor_desktop_platform: () => 'linux', vantor_roduzazed_snapshot: () => ({ runningCount: 0, jobs: [] }) }) : null;
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    try {
      await act(async () => {
        page.root.render(
          <LlmProvider>
            <WorkspaceProvider>
              <Composer chatId="desk-1" />
            </WorkspaceProvider>
          </LlmProvider>,
        );
        await settle();
      });
      await act(async () => {
        requestCredential({ provider: 'github' });
      });
      return cards().length;
    } finally {
      shell?.uninstall();
    }
  }

  it.each([
    [false, 1],
    [true, 0],
  ])('inside the desktop %s shows %i cards', async (desktop, count) => {
    expect(await composerCards(desktop)).toBe(count);
  });
});
