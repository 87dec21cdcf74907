// The agent's pending requests for a credential, shown as cards in the
// composer outside the desktop. The browser chat runtime adds them (its
// credential request tool) or the window event "vantor:request-project-env-key"
// does; the user saves a value (a session credential of the browser folder,
// or the local tunnel's workspace ENV) or skips, and the runtime hears which
// through the reply handler it installs. A value is never logged or stored.
import type { CommandRequests } from '../../tunnel/brokerProtocol';
import { createStore, useStoreSelector } from '../../core/store';
import type { WorkspaceUpdate } from '../store';
import type { WorkspaceState } from '../types';
import { normalizeEnvKey, withCredential } from './sessionCredentials';

export const REQUEST_EVENT = 'vantor:request-project-env-key';
export const TUNNEL_SAVE_FAILED = 'Could not save key to local tunnel.';
export const SAVE_FAILED = 'Could not save API key.';
export const GITHUB_TOKEN_SETTINGS = 'https://github.com/settings/tokens';

export interface CredentialRequestInput {
  provider?: string;
  envKey?: string;
  reason?: string;
  keyId?: string;
  purpose?: string;
  /** The chat the request belongs to; its cards show in that chat's composer (the desk's when absent). */
  chatId?: string | null;
}

export interface CredentialRequest {
  id: string;
  provider: string;
  envKey: string;
  reason: string;
  keyId: string;
  purpose: string;
  chatId: string | null;
  saved: boolean;
  saving: boolean;
  error: string | null;
}

/** A message for the agent about a request the user answered. */
export type CredentialReplyHandler = (message: string, request: CredentialRequest) => void;

/** Sends a message to the local tunnel; an answer with `ok` false (or a throw) is a failure. */
export type LocalTunnelSender = (message: { readonly type: 'workspace_env_set' } & CommandRequests['workspace_env_set']) => Promise<unknown>;

export const credentialRequestStore = createStore<CredentialRequest[]>([]);

let replyHandler: CredentialReplyHandler | null = null;
let tunnelSender: LocalTunnelSender | null = null;
let requestCount = 0;

/** Installs the runtime's receiver of the user's answers (null removes it). */
export function setCredentialReplyHandler(handler: CredentialReplyHandler | null): void {
  replyHandler = handler;
}

/** Installs the way to the local tunnel (null when there is none). */
export function setLocalTunnelSender(sender: LocalTunnelSender | null): void {
  tunnelSender = sender;
}

const isGitHub = (provider: string, envKey: string) => provider.toLowerCase() === 'github' || envKey === 'GITHUB_TOKEN' || envKey === 'GH_TOKEN';

export function isGitHubRequest(request: Pick<CredentialRequest, 'provider' | 'envKey'>): boolean {
  return isGitHub(request.provider, request.envKey);
}

function defaultEnvKey(provider: string): string {
  if (provider.toLowerCase() === 'github') return 'GITHUB_TOKEN';
  return normalizeEnvKey(provider ? `${provider}_API_KEY` : 'API_KEY');
}

const replace = (id: string, patch: Partial<CredentialRequest>) =>
  credentialRequestStore.publish(credentialRequestStore.get().map((request) => (request.id === id ? { ...request, ...patch } : request)));

/** Adds a pending request; one for a key already pending replaces that card. */
export function requestCredential(input: CredentialRequestInput): CredentialRequest {
  const provider = String(input.provider ?? '').trim();
  const envKey = normalizeEnvKey(String(input.envKey ?? '').trim()) || defaultEnvKey(provider);
  requestCount += 1;
  const request: CredentialRequest = {
    id: `credential-${requestCount}`,
    provider: provider || envKey,
    envKey,
    reason: String(input.reason ?? '').trim(),
    keyId: String(input.keyId ?? '').trim(),
    purpose: String(input.purpose ?? '').trim() || 'workspace',
    chatId: input.chatId ?? null,
    saved: false,
    saving: false,
    error: null,
  };
  credentialRequestStore.publish([...credentialRequestStore.get().filter((pending) => pending.envKey !== envKey), request]);
  return request;
}

function text(value: unknown): string | undefined {
  return typeof value === 'string' ? value : undefined;
}

/** A request announced as a window event (its keys in camel or snake case). */
function onRequestEvent(event: Event): void {
  const detail = (event as CustomEvent).detail;
  const raw = detail && typeof detail === 'object' ? (detail as Record<string, unknown>) : {};
  requestCredential({
    provider: text(raw.provider),
    envKey: text(raw.envKey) ?? text(raw.env_key),
    reason: text(raw.reason),
    keyId: text(raw.keyId) ?? text(raw.key_id),
    purpose: text(raw.purpose),
    chatId: text(raw.chatId) ?? text(raw.threadId) ?? null,
  });
}

// Requests announced on the window join the queue from the moment this module is loaded.
if (typeof window !== 'undefined') window.addEventListener(REQUEST_EVENT, onRequestEvent);

/** What a save needs of the workspace. */
export interface CredentialWorkspace {
  getState(): Pick<WorkspaceState, 'linkStatus'>;
  setState(update: WorkspaceUpdate): void;
}

async function saveToTunnel(request: CredentialRequest, value: string): Promise<void> {
  let answer: unknown;
  try {
    if (!tunnelSender) throw new Error(TUNNEL_SAVE_FAILED);
    answer = await tunnelSender({ type: 'workspace_env_set', provider: request.provider, purpose: request.purpose, envKey: request.envKey, value });
  } catch (error) {
    throw new Error((error instanceof Error && error.message) || TUNNEL_SAVE_FAILED);
  }
  const record = answer && typeof answer === 'object' ? (answer as Record<string, unknown>) : null;
  if (record?.ok === false) throw new Error(text(record.error)?.trim() || TUNNEL_SAVE_FAILED);
}

/** Saves the value for a pending request and tells the agent; a failure stays on the card. */
export async function saveCredentialRequest(id: string, rawValue: string, workspace: CredentialWorkspace): Promise<boolean> {
  const request = credentialRequestStore.get().find((pending) => pending.id === id);
  const value = rawValue.trim();
  if (!request || !value || request.saving) return false;
  replace(id, { saving: true, error: null });
  try {
    if (workspace.getState().linkStatus === 'connected') await saveToTunnel(request, value);
    else {
      workspace.setState((state) => ({ browserSessionCredentials: withCredential(state.browserSessionCredentials, request.envKey, value) }));
    }
  } catch (error) {
    replace(id, { saving: false, error: (error instanceof Error && error.message) || SAVE_FAILED });
    return false;
  }
  replace(id, { saving: false, saved: true, error: null });
  replyHandler?.(['User connected workspace credential.', `Provider: ${request.provider}`, `ENV key: ${request.envKey}`].join('\n'), request);
  return true;
}

/** Removes a card; for a request still pending the agent hears it was skipped. */
export function skipCredentialRequest(id: string): void {
  const request = credentialRequestStore.get().find((pending) => pending.id === id);
  if (!request) return;
  credentialRequestStore.publish(credentialRequestStore.get().filter((pending) => pending.id !== id));
  if (request.saved) return;
  replyHandler?.(
    ['User skipped API key request.', `Provider: ${request.provider}`, `ENV key: ${request.envKey}`, `Key ID: ${request.keyId}`].join('\n'),
    request,
  );
}

/** The requests whose cards a chat's composer shows. */
export function useCredentialRequests(chatId: string, isDesk: boolean): CredentialRequest[] {
  return useStoreSelector(credentialRequestStore, (requests) => requests.filter((request) => (request.chatId ? request.chatId === chatId : isDesk)), [chatId, isDesk]);
}

/** For tests: no pending requests, no handlers. */
export function resetCredentialRequestsForTests(): void {
  credentialRequestStore.publish([]);
  replyHandler = null;
  tunnelSender = null;
}
