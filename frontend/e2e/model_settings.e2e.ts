// The model settings of the real application: connecting a local OpenAI-compatible endpoint from
// the start view, choosing one of its models in the picker, and finding both again after a
// restart; and an MCP server started over stdio, its tools listed, switched off and removed.
import { existsSync, readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import type { RunningApp } from './harness/app';
import { folderBack, openFolder, typeInto } from './harness/chatSteps';
import { startFakeModelsEndpoint, type FakeModelsEndpoint } from './harness/fakeModels';
import { appSuite } from './harness/suite';
import { waitFor } from './harness/webdriver';

const repoRoot = resolve(new URL('.', import.meta.url).pathname, '../..');
const everythingServer = join(repoRoot, 'tests/mcp/servers/node_modules/@modelcontextprotocol/server-everything/dist/index.js');
const ENDPOINT_KEY = 'local-endpoint-key-7f3a91';

const suite = appSuite('notes', { 'todo.md': '# To do\n' }, { modelProvider: false, removeHome: true });
let endpoint: FakeModelsEndpoint;

beforeAll(async () => {
  endpoint = await startFakeModelsEndpoint([
    { id: 'fake-coder', context_length: 65536 },
    { id: 'fake-writer', context_length: 32768 },
  ]);
});

afterAll(async () => {
  await endpoint?.close();
});

const triggerText = (running: RunningApp) =>
  running.session.execute<string>(`return document.querySelector('[data-testid=model-picker]')?.textContent ?? '';`);

/** A process told apart from a later one that takes its number: its number and the tick it started at. */
interface StartedProcess {
  pid: number;
  startedAt: string;
}

/** When the process started (field 22 of its stat); null once it is gone or a zombie. */
function startedAt(pid: number): string | null {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    return fields[0] === 'Z' ? null : (fields[19] ?? null);
  } catch {
    return null;
  }
}

/**
 * The processes this test's app started (those below its driver) whose command line names `script`:
 * the app of another copy of this suite, running at once on the same machine, starts the same server.
 */
function serversStarted(running: RunningApp, script: string): StartedProcess[] {
  const found: StartedProcess[] = [];
  for (const pid of running.processes()) {
    try {
      // The jail that contains a server (bubblewrap) names the server in its own command line: count the server alone.
      const args = readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0');
      const since = startedAt(pid);
      if (args.includes(script) && !(args[0] ?? '').endsWith('bwrap') && since !== null) found.push({ pid, startedAt: since });
    } catch {
      // The process ended while we looked.
    }
  }
  return found;
}

/** Whether the very process still runs, wherever it now hangs in the process tree. */
const stillRuns = (started: StartedProcess) => startedAt(started.pid) === started.startedAt;

describe('model settings', () => {
  it('connects a local endpoint from the start view and chooses one of its models', async () => {
    const running = await suite.start();
    const custom = await waitFor('the start view', () => running.session.findByText('button', 'Use a custom model endpoint (beta)'));
    await waitFor('the start view faded in', () =>
      running.session.execute<boolean>(`return document.querySelector('.provider-start')?.dataset.visible === 'true';`),
    );
    await running.screenshot('settings-10-provider-start-view');
    // The model picker sits in the composer of a folder's chat.
    await openFolder(running, suite.folder, 'notes');

    await running.session.click(custom);
    await running.session.click((await waitFor('the presets', () => running.session.findByText('button', 'Custom URL')))!);
    await typeInto(running, 'endpoint-url', endpoint.chatUrl);
    await typeInto(running, 'endpoint-key', ENDPOINT_KEY);
    await running.screenshot('settings-11-endpoint-dialog');
    await running.session.click((await running.session.findByText('button', 'Test connection'))!);
    await waitFor('the verified connection', () => running.session.findByText('.settings-ok', 'Verified · 2 models'));
    expect(endpoint.authorizations.at(-1)).toBe(`Bearer ${ENDPOINT_KEY}`);

    // After half a second the endpoint is connected and the chat shows the model picker.
    const trigger = await waitFor('the model picker', () => running.session.find('[data-testid=model-picker]'));
    expect(await triggerText(running)).toBe('Custom endpoint: choose model');
    await running.session.click(trigger);
    const row = await waitFor('the endpoint models', () => running.session.findByText('.picker-row-label', 'fake-coder'));
    expect(await running.session.texts('.picker-provider')).toEqual(['via Custom endpoint2 models']);
    expect(await running.session.texts('.picker-row-second')).toEqual(['66K · fake-coder', '33K · fake-writer']);
    await running.screenshot('settings-12-model-picker');
    await running.session.click(row);
    await waitFor('the chosen model', async () => (await triggerText(running)) === 'Custom endpoint: fake-coder');

    // The key is kept out of the page's storage.
    const stored = await running.session.execute<string>('return JSON.stringify(Object.assign({}, localStorage)) + JSON.stringify(Object.assign({}, sessionStorage));');
    expect(stored).toContain(endpoint.chatUrl);
    expect(stored).not.toContain(ENDPOINT_KEY);
    await running.screenshot('settings-13-model-chosen');
  });

  it('finds the endpoint, its key and the chosen model again after a restart', async () => {
    const before = endpoint.authorizations.length;
    const running = await suite.start();
    await folderBack(running, 'notes');
    await waitFor('the chosen model after the restart', async () => (await triggerText(running)) === 'Custom endpoint: fake-coder');
    await running.session.click(await running.session.find('[data-testid=model-picker]'));
    await waitFor('the selected row', () =>
      running.session.execute<boolean>(`return document.querySelector('.picker-row[aria-selected=true]')?.dataset.model === 'fake-coder';`),
    );
    expect(endpoint.authorizations.slice(before)).toContain(`Bearer ${ENDPOINT_KEY}`);
    await running.screenshot('settings-14-model-after-restart');

    // The picker's "API keys" link opens the dialog, which shows the endpoint with its key masked.
    await running.session.click((await running.session.findByText('.picker-head button', 'API keys'))!);
    await waitFor('the API keys dialog', () => running.session.findByText('h2', 'API keys.'));
    expect(await running.session.texts('.settings-endpoint-label')).toEqual(['Custom endpoint']);
    expect(await running.session.texts('.settings-endpoint-key')).toEqual([`${ENDPOINT_KEY.slice(0, 7)}${'*'.repeat(ENDPOINT_KEY.length - 7)}`]);
    await running.screenshot('settings-15-api-keys-dialog');
    await running.session.click((await running.session.find('.api-keys-dialog button[title="Close"]'))!);

    await running.session.click((await waitFor('the settings cog', () => running.session.find('button[title="Settings"]')))!);
    await waitFor('the settings menu', () => running.session.findByText('strong', 'Built-in tools'));
    await running.screenshot('settings-16-settings-menu');
  });
});

/** Opens the MCP sheet and its add form. */
async function openAddServerForm(running: RunningApp): Promise<void> {
  await running.session.click((await waitFor('the MCP button', () => running.session.findByText('button[aria-label="MCP servers"]', 'MCP')))!);
  await waitFor('the sheet', () => running.session.findByText('h2', 'MCP servers.'));
  // The button stays disabled while the sheet loads the list from the core: a click before then
  // is taken by no one, and the form never comes.
  const addButton = await waitFor('the add button, enabled', async () => {
    const button = await running.session.findByText('button', 'Add MCP server');
    return button && (await running.session.execute<boolean>('return !arguments[0].disabled;', button)) ? button : null;
  });
  await running.session.click(addButton);
  await waitFor('the add form', () => running.session.findByText('h2', 'Add MCP server.'));
}

describe('MCP servers', () => {
  it.skipIf(!existsSync(everythingServer))('adds a stdio server, lists its tools, switches it off and removes it', async () => {
    const running = await suite.start();
    await openAddServerForm(running);
    await typeInto(running, 'mcp-name', 'Everything');
    await typeInto(running, 'mcp-value', `node ${everythingServer} stdio`);
    expect(await running.session.execute<string>(`return document.querySelector('[aria-label="Connection type"] [aria-pressed=true]').textContent;`)).toBe('Command');
    await running.screenshot('settings-20-mcp-add-form');
    await running.session.click((await running.session.findByText('button', 'Connect'))!);

    const tools = await waitFor(
      'the server and its tools',
      async () => {
        const listed = await running.session.texts('[data-server=everything] .mcp-tool');
        return listed.length > 0 ? listed : null;
      },
      45000,
    );
    expect(tools).toContain('echo');
    expect(await running.session.texts('[data-server=everything] .mcp-subtitle')).toEqual([`node ${everythingServer} stdio`]);
    const servers = serversStarted(running, everythingServer);
    expect(servers.length).toBe(1);
    expect(await running.session.execute<string>(`return document.querySelector('button[aria-label="MCP servers"]').dataset.active;`)).toBe('true');
    await running.screenshot('settings-21-mcp-tools-listed');

    // Switching it off disconnects it: the core ends the server's process.
    await running.session.click(await running.session.find('button[aria-label="Disable Everything"]'));
    await waitFor('the switched-off row', () => running.session.find('button[aria-label="Enable Everything"]'));
    // The server it started ends, even one that left the app's tree, and the app starts no other.
    await waitFor('the server process ended', async () => !servers.some(stillRuns) && serversStarted(running, everythingServer).length === 0, 15000);
    await running.screenshot('settings-22-mcp-switched-off');

    await running.session.click(await running.session.find('button[aria-label="Remove Everything"]'));
    await waitFor('the row removed', async () => (await running.session.findAll('[data-server=everything]')).length === 0);
    expect(await running.session.execute<string>(`return document.querySelector('button[aria-label="MCP servers"]').dataset.active;`)).toBe('false');
  });

  it('tells how a server that ends at once ended, and where to see why', async () => {
    const running = await suite.start();
    await openAddServerForm(running);
    await typeInto(running, 'mcp-name', 'Broken');
    await typeInto(running, 'mcp-value', 'python3 /nowhere/server.py');
    await running.session.click((await running.session.findByText('button', 'Connect'))!);
    const shown = await waitFor('the failure', async () => {
      const text = await running.session.execute<string>(`return document.querySelector('.mcp-sheet, [role=dialog]')?.innerText ?? '';`);
      return text.includes('MCP connect failed') ? text : null;
    }, 30000);
    expect(shown).toContain('MCP server process exited with code 2');
    expect(shown).toContain("run the server's command in a terminal to see why");
    await running.screenshot('settings-23-mcp-server-ended');
  });
});
