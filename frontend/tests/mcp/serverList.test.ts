import { afterEach, describe, expect, it, vi } from 'vitest';

import { splitCommandLine } from '../../src/mcp/localSettingsService';
import { modeForValue } from '../../src/views/mcp/ExtensionsSheet';
import {
  CHANGED_EVENT,
  connectServer,
  enabledMcpServers,
  HOUSE_MCP_URL,
  isHouseEntry,
  listServers,
  normalizeServerList,
  replaceMcpSettingsService,
  serverSubtitle,
} from '../../src/mcp/serverList';

let restore: (() => void) | null = null;
afterEach(() => {
  restore?.();
  restore = null;
});

describe('the MCP server list', () => {
  it('puts the house entry first, switched off, when the list has none', () => {
    const list = normalizeServerList([{ id: 'weather', name: 'Weather', url: 'https://w/mcp' }]);
    expect(list.map((e) => [e.id, e.enabled, e.builtin])).toEqual([
      ['glimmerod', false, true],
      ['weather', true, false],
    ]);
  });

  it('recognises a stored house entry by its address and keeps its id', () => {
    const list = normalizeServerList([{ id: 'other', name: 'Renamed', url: `${HOUSE_MCP_URL}/`, enabled: true }, { id: 'x', command: 'node' }]);
    expect(list).toHaveLength(2);
    expect(list[0]).toMatchObject({ id: 'other', name: 'Renamed', url: HOUSE_MCP_URL, enabled: true, builtin: true });
    expect(isHouseEntry({ name: 'Glimmerod!!' })).toBe(true);
    expect(isHouseEntry({ id: 'glimmerod-2' })).toBe(false);
  });

  it('hands the core the switched-on entries with their launch fields', () => {
    const list = normalizeServerList([
      { id: 'a', name: 'A', transport: 'stdio', command: 'node', args: ['s.js'], env: { K: 'v' }, tools: [{ name: 't' }] },
      { id: 'b', url: 'https://b/mcp', enabled: false },
      { id: '', url: 'https://c/mcp' },
    ]);
    expect(enabledMcpServers(list)).toEqual([{ id: 'a', name: 'A', transport: 'stdio', command: 'node', args: ['s.js'], env: { K: 'v' } }]);
  });

  it.each([
    ['https://example.com/mcp', 'http', 'http'],
    ['HTTP://x', 'stdio', 'http'],
    ['npx -y @some/mcp-server', 'http', 'stdio'],
    ['', 'stdio', 'stdio'],
    ['', 'http', 'http'],
  ] as const)('the value %j in %s mode gives %s', (value, current, mode) => {
    expect(modeForValue(value, current)).toBe(mode);
  });

  it.each([
    ['npx -y @some/mcp-server', ['npx', '-y', '@some/mcp-server']],
    ['node "/path with space/s.js" stdio', ['node', '/path with space/s.js', 'stdio']],
    ["run 'a b' c\\ d \"\"", ['run', 'a b', 'c d', '']],
    ['  ', []],
  ])('splits %j', (line, words) => {
    expect(splitCommandLine(line)).toEqual(words);
  });

  it.each([
    [{ transport: 'http', url: 'https://x/mcp' }, 'https://x/mcp'],
    [{ transport: 'http', url: '' }, 'HTTP MCP server'],
    [{ transport: 'stdio', command: 'node', args: ['a', 'b'] }, 'node a b'],
    [{ transport: 'stdio' }, 'Command MCP server'],
  ])('subtitles %j', (raw, subtitle) => {
    expect(serverSubtitle(normalizeServerList([{ id: 'x', ...raw }])[1])).toBe(subtitle);
  });

  it('asks the service only when the cache is older than 30 seconds, and tells the page', async () => {
    const service = vi.fn(async () => ({ ok: true, body: { servers: [{ id: 'a', command: 'node' }], mcpSetupEnabled: true } }));
    restore = replaceMcpSettingsService(service);
    const events: unknown[] = [];
    const onChanged = (event: Event) => events.push((event as CustomEvent).detail.count);
    window.addEventListener(CHANGED_EVENT, onChanged);
    await listServers();
    await listServers();
    expect(service).toHaveBeenCalledTimes(1);
    await listServers({ force: true });
    expect(service).toHaveBeenCalledTimes(2);
    window.removeEventListener(CHANGED_EVENT, onChanged);
    expect(events).toEqual([2, 2]);
  });

  it('fails a connect without a server or list, and a refused operation with its text', async () => {
    restore = replaceMcpSettingsService(async (operation) =>
      operation === 'connect' ? { ok: true, body: {} } : { ok: false, body: { error: 'denied' } },
    );
    await expect(connectServer({ name: 'x', mode: 'http', url: 'https://x', commandLine: '' })).rejects.toThrow('Connect succeeded but no server was returned.');
    await expect(listServers({ force: true })).rejects.toThrow('denied');
  });
});
