// The window's MCP server list: the entries, the house entry, the cached copy of the last list the
// settings service answered, and the four list operations (list, connect, delete, toggle).
import { localMcpSettingsService, type McpSettingsService } from './localSettingsService';

/** A server as the turn's tool preferences name it. */
export interface McpServerPref {
  id: string;
  name?: string;
  transport?: string;
  command?: string;
  args?: string[];
  url?: string;
  env?: Record<string, string>;
}

export interface McpTool {
  name: string;
  description: string;
}

export interface McpServerEntry {
  id: string;
  name: string;
  transport: 'http' | 'stdio' | string;
  url: string;
  command: string;
  args: string[];
  env?: Record<string, string>;
  tools: McpTool[];
  enabled: boolean;
  builtin: boolean;
}

export const HOUSE_ID = 'glimmerod';
/** The house analysis service's MCP address (the maker's; its entry is hidden without the account). */
export const HOUSE_MCP_URL = 'https://glimmerod.quorvex.dev/mcp';
export const CHANGED_EVENT = 'vantor:mcp-extensions-changed';
export const FRESH_MS = 30000;

const text = (value: unknown) => (typeof value === 'string' ? value.trim() : '');
const isObject = (value: unknown): value is Record<string, unknown> => value !== null && typeof value === 'object' && !Array.isArray(value);

/** A server id as the list compares them: lower case, runs of other characters as "_", at most 64. */
export function slugId(value: string): string {
  return value
    .toLowerCase()
    .replace(/[^a-z0-9._-]+/g, '_')
    .replace(/^_+|_+$/g, '')
    .slice(0, 64);
}

const addressOf = (url: unknown) => text(url).toLowerCase().replace(/\/+$/, '');
const HOUSE_ADDRESSES = [addressOf(HOUSE_MCP_URL), addressOf(HOUSE_MCP_URL.replace(/^https:/, 'http:'))];

export function isHouseEntry(entry: unknown): boolean {
  if (!isObject(entry)) return false;
  const name = text(entry.id) || text(entry.name);
  if (name && slugId(name) === HOUSE_ID) return true;
  const url = addressOf(entry.url);
  return url !== '' && HOUSE_ADDRESSES.includes(url);
}

function readTools(value: unknown): McpTool[] {
  if (!Array.isArray(value)) return [];
  return value
    .filter(isObject)
    .map((tool) => ({ name: text(tool.name), description: typeof tool.description === 'string' ? tool.description : '' }))
    .filter((tool) => tool.name !== '');
}

export function readEntry(raw: unknown): McpServerEntry {
  const source = isObject(raw) ? raw : {};
  const env = isObject(source.env)
    ? Object.fromEntries(Object.entries(source.env).filter(([, v]) => typeof v === 'string') as [string, string][])
    : undefined;
  const entry: McpServerEntry = {
    id: text(source.id),
    name: text(source.name),
    transport: text(source.transport) || (text(source.url) && !text(source.command) ? 'http' : 'stdio'),
    url: text(source.url),
    command: text(source.command),
    args: Array.isArray(source.args) ? source.args.filter((a): a is string => typeof a === 'string') : [],
    tools: readTools(source.tools),
    enabled: source.enabled !== false,
    builtin: source.builtin === true,
  };
  if (env) entry.env = env;
  return entry;
}

export function houseEntry(stored?: Record<string, unknown>): McpServerEntry {
  return {
    id: text(stored?.id) || HOUSE_ID,
    name: text(stored?.name) || 'Glimmerod',
    transport: 'http',
    url: HOUSE_MCP_URL,
    command: '',
    args: [],
    tools: [],
    enabled: stored?.enabled === true,
    builtin: true,
  };
}

/** A received list: its house entry replaced in place by the house entry, or the house entry put first. */
export function normalizeServerList(list: unknown): McpServerEntry[] {
  const raw = Array.isArray(list) ? list : [];
  let sawHouse = false;
  const out: McpServerEntry[] = [];
  for (const item of raw) {
    if (!sawHouse && isHouseEntry(item)) {
      sawHouse = true;
      out.push(houseEntry(item as Record<string, unknown>));
    } else {
      out.push(readEntry(item));
    }
  }
  return sawHouse ? out : [houseEntry(), ...out];
}

/** Whether an entry counts as switched on (the house entry only when explicitly on). */
export const isSwitchedOn = (entry: McpServerEntry) => (entry.builtin || isHouseEntry(entry) ? entry.enabled === true : entry.enabled !== false);

// ---- The cached list ---------------------------------------------------------

interface Cache {
  servers: McpServerEntry[] | null;
  receivedAt: number;
  mcpSetupEnabled: boolean;
}

let cache: Cache = { servers: null, receivedAt: 0, mcpSetupEnabled: false };
let service: McpSettingsService = localMcpSettingsService;

/** Replaces the settings service (tests); gives back a restorer. */
export function replaceMcpSettingsService(next: McpSettingsService): () => void {
  const previous = service;
  service = next;
  cache = { servers: null, receivedAt: 0, mcpSetupEnabled: false };
  return () => {
    service = previous;
  };
}

export const cachedServers = () => cache.servers;

function remember(servers: McpServerEntry[], mcpSetupEnabled = cache.mcpSetupEnabled): McpServerEntry[] {
  cache = { servers, receivedAt: Date.now(), mcpSetupEnabled };
  if (typeof window !== 'undefined') {
    window.dispatchEvent(new CustomEvent(CHANGED_EVENT, { detail: { servers, count: servers.length, mcpSetupEnabled } }));
  }
  return servers;
}

async function post(operation: 'list' | 'connect' | 'delete' | 'toggle', body: Record<string, unknown>): Promise<Record<string, unknown>> {
  const reply = await service(operation, body);
  if (!reply.ok) throw new Error(text(reply.body?.error) || 'MCP request failed');
  return isObject(reply.body) ? reply.body : {};
}

export async function listServers({ force = false } = {}): Promise<McpServerEntry[]> {
  if (!force && cache.servers && Date.now() - cache.receivedAt < FRESH_MS) return cache.servers;
  const reply = await post('list', {});
  return remember(normalizeServerList(reply.servers ?? []), reply.mcpSetupEnabled === true);
}

export interface ConnectRequest {
  name: string;
  mode: 'http' | 'stdio';
  url: string;
  commandLine: string;
  stdioCommand?: string;
  args?: string[] | null;
  existingId?: string;
  enabled?: boolean;
}

export async function connectServer(request: ConnectRequest): Promise<{ server: McpServerEntry | null; servers: McpServerEntry[] }> {
  const body: Record<string, unknown> = {
    name: request.name,
    mode: request.mode,
    url: request.url,
    commandLine: request.commandLine,
    stdioCommand: request.stdioCommand ?? '',
    args: request.args ?? null,
    existingId: request.existingId ?? '',
  };
  if (typeof request.enabled === 'boolean') body.enabled = request.enabled;
  const reply = await post('connect', body);
  const server = isObject(reply.server) && text(reply.server.id) ? readEntry(reply.server) : null;
  const listed = Array.isArray(reply.servers) && reply.servers.length > 0 ? reply.servers : null;
  if (!server && !listed) throw new Error('Connect succeeded but no server was returned.');
  const servers = remember(normalizeServerList(listed ?? [reply.server]));
  return { server, servers };
}

export async function deleteServer(serverId: string): Promise<McpServerEntry[]> {
  const reply = await post('delete', { serverId });
  return remember(normalizeServerList(reply.servers ?? []));
}

export async function toggleServer(serverId: string, enabled: boolean): Promise<{ server: McpServerEntry | null; servers: McpServerEntry[] }> {
  const reply = await post('toggle', { serverId, enabled });
  const server = isObject(reply.server) && text(reply.server.id) ? readEntry(reply.server) : null;
  return { server, servers: remember(normalizeServerList(reply.servers ?? [])) };
}

/** The entries the core receives with a chat turn: the switched-on ones, with their launch fields. */
export function enabledMcpServers(list: McpServerEntry[] | null = cache.servers): McpServerPref[] {
  const out: McpServerPref[] = [];
  for (const entry of list ?? []) {
    if (!entry.id || !isSwitchedOn(entry)) continue;
    const pref: McpServerPref = { id: entry.id };
    if (entry.name) pref.name = entry.name;
    if (entry.transport) pref.transport = entry.transport;
    if (entry.command) pref.command = entry.command;
    if (entry.args.length) pref.args = [...entry.args];
    if (entry.url) pref.url = entry.url;
    if (entry.env && Object.keys(entry.env).length) pref.env = { ...entry.env };
    out.push(pref);
  }
  return out;
}

/** A list with one server merged in: the entry of the same id replaced, else appended. */
export function mergeServer(list: McpServerEntry[], server: McpServerEntry): McpServerEntry[] {
  const at = list.findIndex((entry) => entry.id === server.id);
  if (at < 0) return [...list, server];
  return list.map((entry, index) => (index === at ? server : entry));
}

export function serverSubtitle(entry: McpServerEntry): string {
  if (entry.transport === 'http' || entry.url) return entry.url || 'HTTP MCP server';
  return [entry.command, ...entry.args].filter(Boolean).join(' ') || 'Command MCP server';
}
