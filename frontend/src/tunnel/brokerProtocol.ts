// The phone's side of the broker protocol as plain values: the messages it
// sends, how it reads what comes back, and the timing rules (heartbeat,
// command time-out, retries and reconnect back-off). No sockets here.
import type { RemoteCommand, RemoteCommandContext, RemoteCommandRequests } from '../core/pageRecords.generated';

export const PROTOCOL_VERSION = 1;
export const TAB_SCOPE_KEY = 'vantor:workspace-brain-tab-scope';
export const WORKSPACE_TAB_SCOPE = '__workspace__';

export const DEFAULT_HEARTBEAT_MS = 15000;
export const MIN_HEARTBEAT_MS = 5000;
export const COMMAND_TIMEOUT_MS = 60000;
/** Waits before each retry of a command the broker refused because the desktop's tunnel was down. */
export const DISCONNECTED_RETRY_DELAYS_MS: readonly number[] = [250, 750, 1500];

/** Commands that run as long as the desktop's work runs: no time-out. */
const UNTIMED_COMMANDS = new Set(['execute', 'terminal_await_completion']);

export type JsonObject = Record<string, unknown>;

export const isObject = (value: unknown): value is JsonObject => value !== null && typeof value === 'object' && !Array.isArray(value);
export const text = (value: unknown): string => (typeof value === 'string' ? value.trim() : '');

/** Every message to the broker: the object with `v` and `createdAt` added. */
export function stamp(message: JsonObject, now: number): JsonObject {
  return { ...message, v: PROTOCOL_VERSION, createdAt: Math.floor(now) };
}

/** A random UUID; outside a secure context (a phone on the local network over http) from random bytes. */
export function randomId(): string {
  const crypto = (globalThis as { crypto?: Crypto }).crypto;
  if (crypto && typeof crypto.randomUUID === 'function') return crypto.randomUUID();
  const bytes = new Uint8Array(16);
  if (crypto && typeof crypto.getRandomValues === 'function') crypto.getRandomValues(bytes);
  else for (let i = 0; i < bytes.length; i += 1) bytes[i] = Math.floor(Math.random() * 256);
  bytes[6] = (bytes[6] & 0x0f) | 0x40;
  bytes[8] = (bytes[8] & 0x3f) | 0x80;
  const hex = Array.from(bytes, (byte) => byte.toString(16).padStart(2, '0')).join('');
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

export const newClientId = (): string => `browser-${randomId()}`;

/** This tab's scope, made once per tab and kept in session storage; "__workspace__" when storage fails. */
export function tabScope(storage: () => Storage | null | undefined, now: number = Date.now()): string {
  try {
    const store = storage();
    if (!store) return WORKSPACE_TAB_SCOPE;
    const kept = store.getItem(TAB_SCOPE_KEY);
    if (kept) return kept;
    const made = `tab-${Math.floor(now)}-${Math.random().toString(36).slice(2, 10)}`;
    store.setItem(TAB_SCOPE_KEY, made);
    return store.getItem(TAB_SCOPE_KEY) === made ? made : WORKSPACE_TAB_SCOPE;
  } catch {
    return WORKSPACE_TAB_SCOPE;
  }
}

export interface ClientIdentity {
  tunnelId: string;
  clientId: string;
  tabScope: string;
  brokerSecret?: string;
}

export function helloMessage(identity: ClientIdentity): JsonObject {
  const hello: JsonObject = {
    type: 'hello',
    role: 'browser',
    tunnelId: identity.tunnelId,
    clientId: identity.clientId,
    tabScope: identity.tabScope,
    stripCwd: false,
  };
  if (identity.brokerSecret) hello.brokerSecret = identity.brokerSecret;
  hello.protocolVersion = PROTOCOL_VERSION;
  return hello;
}

export const pingMessage = (tunnelId: string): JsonObject => ({ type: 'ping', tunnelId });

/** The context fields every command payload carries beside its own, as the desktop reads them. */
export type CommandContext = RemoteCommandContext;

const CONTEXT_KEYS = ['windowLabel', 'workspaceRootPath', 'threadId'] as const satisfies readonly (keyof CommandContext)[];

/**
 * Commands the page sends that the desktop does not list: it answers them "Unknown command type: <type>",
 * which the sender shows as its failure.
 */
export interface UnlistedCommandRequests {
  readonly workspace_env_set: { readonly provider: string; readonly purpose?: string; readonly envKey: string; readonly value: string };
}

/** What each command the page sends carries of its own, beside the context. */
export type CommandRequests = RemoteCommandRequests & UnlistedCommandRequests;
export type CommandType = RemoteCommand | keyof UnlistedCommandRequests;

export function commandMessage<K extends CommandType>(
  identity: ClientIdentity,
  messageId: string,
  type: K,
  fields: CommandRequests[K],
  context: CommandContext,
  now: number,
): JsonObject {
  const payload: JsonObject = { ...fields, type };
  for (const key of CONTEXT_KEYS) {
    const value = context[key];
    if (value != null && value !== '' && payload[key] === undefined) payload[key] = value;
  }
  payload.tabScope = identity.tabScope;
  payload.messageId = messageId;
  payload.clientId = identity.clientId;
  payload.timestamp = Math.floor(now);
  return { type: 'command', tunnelId: identity.tunnelId, clientId: identity.clientId, messageId, payload };
}

export const cancelCommandFields = (cancelMessageId: string): CommandRequests['command_cancel'] => ({ cancelMessageId });

/** The time-out of a command, or null for those that wait on the desktop's work. */
export function commandTimeoutMs(type: string): number | null {
  return UNTIMED_COMMANDS.has(type) ? null : COMMAND_TIMEOUT_MS;
}

export const timedOutText = (ms: number): string => `Timed out after ${Math.round(ms / 1000)}s`;

/** The ping interval a hello_ack asks for: at least 5,000 ms, 15,000 ms when it names none. */
export function heartbeatFromAck(ack: JsonObject): number {
  const inPayload = isObject(ack.payload) ? ack.payload.heartbeatIntervalMs : undefined;
  const given = typeof inPayload === 'number' ? inPayload : ack.heartbeatIntervalMs;
  if (typeof given !== 'number' || !Number.isFinite(given) || given < 0) return DEFAULT_HEARTBEAT_MS;
  return Math.max(MIN_HEARTBEAT_MS, Math.floor(given));
}

/** Whether the hello_ack says the desktop end of the tunnel is there. */
export function desktopConnectedInAck(ack: JsonObject): boolean {
  const source = isObject(ack.payload) ? { ...ack, ...ack.payload } : ack;
  const tunnel = isObject(source.tunnel) ? source.tunnel : {};
  return source.connected === true || source.cliOnline === true || tunnel.connected === true || tunnel.cliOnline === true;
}

/** The wait before the n-th reconnect attempt (n from 1). */
export function reconnectDelayMs(attempt: number): number {
  const n = Math.max(1, Math.floor(attempt));
  return Math.min(30000, 750 * 2 ** Math.min(n - 1, 6));
}

/** A broker refusal that means the desktop's end of the tunnel is not connected right now. */
export function isTunnelDisconnected(message: string): boolean {
  return /tunnel[_ -]?(?:is[_ ]?)?(?:disconnected|not[_ ]connected|offline)|desktop (?:is )?(?:not connected|offline)|cli[_ ]?offline/i.test(message);
}

/** One message from the broker, read. */
export type BrokerMessage =
  | { kind: 'hello_ack'; connected: boolean; heartbeatMs: number }
  | { kind: 'event'; event: string; payload: unknown }
  | { kind: 'response'; messageId: string; payloadType: string; text: string; extra: unknown }
  | { kind: 'pong' }
  | { kind: 'error'; messageId: string; message: string }
  | { kind: 'other'; type: string };

export function readBrokerMessage(raw: string): BrokerMessage | null {
  let value: unknown;
  try {
    value = JSON.parse(raw);
  } catch {
    return null;
  }
  if (!isObject(value)) return null;
  const type = text(value.type);
  const messageId = text(value.messageId) || text(value.message_id);
  switch (type) {
    case 'hello_ack':
      return { kind: 'hello_ack', connected: desktopConnectedInAck(value), heartbeatMs: heartbeatFromAck(value) };
    case 'event':
      return { kind: 'event', event: text(value.event), payload: value.payload ?? null };
    case 'presence':
      return { kind: 'event', event: 'presence', payload: value.payload ?? null };
    case 'pong':
      return { kind: 'pong' };
    case 'response': {
      const payload = isObject(value.payload) ? value.payload : {};
      const content = typeof payload.text === 'string' ? payload.text : typeof payload.content === 'string' ? payload.content : '';
      return { kind: 'response', messageId, payloadType: text(payload.type), text: content, extra: payload.extra ?? null };
    }
    case 'error': {
      const payload = isObject(value.payload) ? value.payload : {};
      const message = text(value.message) || text(payload.message) || text(value.code) || text(payload.code) || 'Broker error';
      return { kind: 'error', messageId, message };
    }
    default:
      return { kind: 'other', type };
  }
}

/** Whether a "tunnel_status" event says the desktop is connected (an expired, unconnected tunnel reads as not). */
export function tunnelStatusConnected(payload: unknown): boolean {
  if (!isObject(payload)) return false;
  if (payload.expired === true && payload.connected !== true) return false;
  return payload.connected === true || payload.cliOnline === true || text(payload.status) === 'connected';
}
