// The MCP server list kept on this computer: the four operations of the settings service (list,
// connect, delete, toggle), answered from the shell's key-value store file "mcp-servers.json". A
// connected server is reached once through the core, which answers its tools (its session then
// stays open in the core until it is disconnected).
import { failureText, invokeCore, isDesktopShell } from '../core/bridge';
import { keyValueFile } from '../core/keyValueFile';

export type McpOperation = 'list' | 'connect' | 'delete' | 'toggle';
export interface McpServiceReply {
  ok: boolean;
  body: Record<string, any>;
}
/** The settings service as the list sees it: one operation with its JSON body, one reply. */
export type McpSettingsService = (operation: McpOperation, body: Record<string, unknown>) => Promise<McpServiceReply>;

const STORE_FILE = 'mcp-servers.json';
const LIST_KEY = 'servers';

type Stored = Record<string, unknown>;
const text = (value: unknown) => (typeof value === 'string' ? value.trim() : '');

/** A command line split into words: blanks separate, quotes group, a backslash escapes one character. */
export function splitCommandLine(line: string): string[] {
  const words: string[] = [];
  let current = '';
  let started = false;
  let quote: '"' | "'" | null = null;
  for (let i = 0; i < line.length; i += 1) {
    const c = line[i];
    if (quote) {
      if (c === quote) quote = null;
      else if (c === '\\' && quote === '"' && i + 1 < line.length) current += line[++i];
      else current += c;
      continue;
    }
    if (c === '"' || c === "'") {
      quote = c;
      started = true;
    } else if (c === '\\' && i + 1 < line.length) {
      current += line[++i];
      started = true;
    } else if (/\s/.test(c)) {
      if (started) words.push(current);
      current = '';
      started = false;
    } else {
      current += c;
      started = true;
    }
  }
  if (started) words.push(current);
  return words;
}

function idFor(name: string, taken: Set<string>): string {
  const base =
    name
      .toLowerCase()
      .replace(/[^a-z0-9._-]+/g, '_')
      .replace(/^_+|_+$/g, '')
      .slice(0, 60) || 'server';
  let id = base;
  for (let n = 2; taken.has(id); n += 1) id = `${base}-${n}`;
  return id;
}

const store = keyValueFile(STORE_FILE);

async function readList(): Promise<Stored[]> {
  const value = await store.read(LIST_KEY);
  return Array.isArray(value) ? value.filter((v): v is Stored => v !== null && typeof v === 'object') : [];
}

const writeList = (list: Stored[]) => store.write(LIST_KEY, list);

const isHouse = (body: Record<string, unknown>) => text(body.existingId).toLowerCase() === 'glimmerod' || text(body.name).toLowerCase() === 'glimmerod';

async function connect(body: Record<string, unknown>): Promise<McpServiceReply> {
  const list = await readList();
  const existingId = text(body.existingId);
  const name = text(body.name);
  const mode = body.mode === 'stdio' ? 'stdio' : 'http';
  const previous = existingId ? list.find((entry) => text(entry.id) === existingId) : undefined;
  const taken = new Set(list.map((entry) => text(entry.id)).filter((id) => id !== existingId));
  const id = existingId || idFor(name, taken);
  const entry: Stored = { ...(previous ?? {}), id, name: name || text(previous?.name) || id, transport: mode };
  if (mode === 'http') {
    entry.url = text(body.url);
    entry.command = '';
    entry.args = [];
  } else {
    const words = splitCommandLine(text(body.commandLine));
    const command = text(body.stdioCommand) || words[0] || '';
    const args = Array.isArray(body.args) ? body.args.filter((a): a is string => typeof a === 'string') : text(body.stdioCommand) ? words : words.slice(1);
    entry.url = '';
    entry.command = command;
    entry.args = args;
    if (!command) return { ok: false, body: { error: 'Paste a command to start the MCP server.' } };
  }
  if (mode === 'http' && !text(entry.url)) return { ok: false, body: { error: 'Paste the MCP server URL.' } };
  entry.enabled = typeof body.enabled === 'boolean' ? body.enabled : previous ? previous.enabled !== false : true;

  if (!isHouse(body)) {
    // A changed configuration starts afresh.
    if (previous) await invokeCore('vantor_mcp_disconnect', { serverId: id }).catch(() => {});
    try {
      const server = { id, name: entry.name, transport: entry.transport, url: entry.url, command: entry.command, args: entry.args, env: entry.env };
      const answer = await invokeCore('vantor_mcp_server_tools', { server });
      entry.tools = answer.tools.map(({ name, description }) => ({ name, description }));
    } catch (reason) {
      return { ok: false, body: { error: failureText(reason, 'Failed to connect MCP server.') } };
    }
  } else {
    entry.builtin = true;
    entry.tools = [];
  }
  const next = previous ? list.map((item) => (item === previous ? entry : item)) : [...list, entry];
  await writeList(next);
  return { ok: true, body: { server: entry, servers: next } };
}

/** The settings service of this computer (inside the desktop shell only). */
export const localMcpSettingsService: McpSettingsService = async (operation, body) => {
  if (!isDesktopShell()) return { ok: false, body: { error: 'MCP servers need the Quorvex desktop app.' } };
  try {
    switch (operation) {
      case 'list':
        return { ok: true, body: { servers: await readList(), mcpSetupEnabled: false } };
      case 'connect':
        return await connect(body);
      case 'delete': {
        const id = text(body.serverId);
        const next = (await readList()).filter((entry) => text(entry.id) !== id);
        await writeList(next);
        return { ok: true, body: { servers: next } };
      }
      case 'toggle': {
        const id = text(body.serverId);
        const list = await readList();
        let server: Stored | null = null;
        const next = list.map((entry) => {
          if (text(entry.id) !== id) return entry;
          server = { ...entry, enabled: body.enabled === true };
          return server;
        });
        if (!server) return { ok: false, body: { error: 'That MCP server is not in the list.' } };
        await writeList(next);
        return { ok: true, body: { server, servers: next } };
      }
      default:
        return { ok: false, body: { error: 'MCP request failed' } };
    }
  } catch (reason) {
    return { ok: false, body: { error: failureText(reason, 'MCP request failed') } };
  }
};
