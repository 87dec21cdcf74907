// The desktop's AI file policy as the browser edition meets it on the
// desktop's Remote Control tunnel, end to end: the real app with a folder
// whose file the user hid from the agent and another they blocked from AI
// edits (both from the desktop's tree), Remote Control on against the test
// broker, and the page scripts/serve-web serves opened in headless chromium
// with the desktop's tunnel. The agent's edit and creation of those files are
// refused before anyone is asked (no approval card shows, not even for a
// moment), in the desktop's words, and the files stay as they were; after a
// reload the chat is back (the page keeps it for the tunnel's folder) and, in
// its next turn, they are still refused while an edit the policy allows asks
// and, approved, is written on the desktop.
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';

import { appBinary, freshDataHome, makeFolder, removeDataHome, startApp, type DataHome, type RunningApp } from './harness/app';
import { connectEndpoint, feedText, openFolder, send, waitForSettledReply } from './harness/chatSteps';
import { startChromium, type Chromium } from './harness/chromium';
import { startScriptedProvider, textReply, toolCallsReply, type ScriptedProvider } from './harness/scriptedProvider';
import { waitFor } from './harness/webdriver';
import { grantedFolders, startPageServer, type PageServer } from './browser_edition_steps';
import { allowRemoteControl, startBroker, type RunningBroker } from './remote_phone_steps';

const frontendDir = resolve(new URL('.', import.meta.url).pathname, '..');
const distDir = join(frontendDir, 'dist');
const HIDDEN = 'Hidden from the agent by the user.';
const BLOCKED = 'AI edits are blocked for this path.';
const RATES = 'RATE = 3\n';
const SECRET = 'token=abc\n';
let provider: ScriptedProvider | null = null;
let broker: RunningBroker | null = null;
let server: PageServer | null = null;
let home: DataHome | null = null;
let app: RunningApp | null = null;
let browser: Chromium | null = null;

beforeAll(async () => {
  provider = await startScriptedProvider(['scripted-coder']);
  broker = await startBroker(distDir);
  server = await startPageServer(distDir);
});

afterEach(async (context) => {
  if (context.task.result?.state === 'fail') {
    await browser?.screenshot('browser-edition-tunnel-policy-failure-page').catch(() => '');
    await app?.screenshot('browser-edition-tunnel-policy-failure-desktop').catch(() => '');
    console.log('app log:', app?.log().slice(-5000));
    console.log('broker log:', broker?.log().slice(-3000));
  }
});

afterAll(async () => {
  await browser?.stop();
  await app?.stop();
  await server?.stop();
  await broker?.stop();
  await provider?.close();
  if (home) removeDataHome(home);
});

/** The text the model was handed as the result of the call `id`. */
function toldModel(id: string): string {
  for (const request of provider!.requests) {
    const told = (request.body.messages as { role: string; tool_call_id?: string; content?: unknown }[]).find((message) => message.role === 'tool' && message.tool_call_id === id);
    if (told) return typeof told.content === 'string' ? told.content : JSON.stringify(told.content);
  }
  return '';
}

/** Keeps, in the page, the text of every approval row that ever enters the document, however briefly. */
const watchApprovals = () =>
  browser!.session.execute(
    `window.__approvalsSeen = [];
     new MutationObserver((records) => {
       for (const record of records) for (const node of record.addedNodes) {
         if (!(node instanceof Element)) continue;
         const rows = node.matches('[data-testid=approval-row]') ? [node] : [...node.querySelectorAll('[data-testid=approval-row]')];
         for (const row of rows) window.__approvalsSeen.push(row.textContent);
       }
     }).observe(document.body, { childList: true, subtree: true });`,
  );
const approvalsSeen = () => browser!.session.execute<string[]>('return window.__approvalsSeen ?? [];');

/** Picks an entry of a desktop tree row's context menu, as a person does with a right click. */
async function desktopTreeMenu(path: string, item: string): Promise<void> {
  await waitFor(`the row ${path}`, () => app!.session.find(`[role=treeitem][data-path="${path}"]`));
  await app!.session.execute(
    `const row = document.querySelector('[role=treeitem][data-path="' + arguments[0] + '"]');
     const box = row.getBoundingClientRect();
     row.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: box.left + 10, clientY: box.top + 5 }));`,
    path,
  );
  await app!.session.click(await waitFor(`the menu item ${item}`, () => app!.session.findByText('.context-menu-item', item)));
}

async function registeredTunnel(): Promise<string> {
  return waitFor(
    'the desktop in the registry',
    async () => {
      const answer = (await (await fetch(`${broker!.origin}/api/remote/tunnels`)).json()) as { tunnels?: { tunnelId?: string; online?: boolean }[] };
      return answer.tunnels?.find((tunnel) => tunnel.online && tunnel.tunnelId)?.tunnelId ?? null;
    },
    30000,
  );
}

const edit = (id: string, path: string, from: string, to: string) => ({
  id,
  name: 'files_make_edits',
  args: { edits: [{ path, exact_text_to_replace: from, replacement_text: to }] },
});

describe('the browser edition on a desktop\'s tunnel, with the desktop\'s file policy', () => {
  it('refuses an edit of a hidden or blocked desktop file before asking, in the desktop\'s words, also after a reload', { timeout: 300000 }, async () => {
    home = freshDataHome({ modelProvider: false });
    const folder = makeFolder(home, 'ledger', { 'rates.py': RATES, 'secret.txt': SECRET, 'README.md': '# Ledger\n', 'kept/notes.md': 'notes\n' });
    app = await startApp(home, appBinary, {
      QUORVEX_REMOTE_BROKER_URL: broker!.cliUrl,
      QUORVEX_REMOTE_REGISTRY_URL: broker!.origin,
      QUORVEX_REMOTE_PAGE_URL: `${broker!.origin}/remote`,
    });
    await openFolder(app, folder, 'ledger');
    await desktopTreeMenu('/secret.txt', 'Hide from agent');
    await desktopTreeMenu('/rates.py', 'Block AI edits');
    await desktopTreeMenu('/kept', 'Block AI edits');
    await allowRemoteControl(app);
    const tunnelId = await registeredTunnel();

    browser = await startChromium('desktop');
    const query = new URLSearchParams({ tunnel: tunnelId, broker: broker!.origin });
    const page = `${server!.origin}/?${query.toString()}`;
    await browser.session.navigate(page);
    const folders = grantedFolders(browser);
    await folders.treeRow('/README.md');
    await connectEndpoint(browser, provider!, 'scripted-coder');

    // First turn: the agent edits the hidden file, the blocked one, and makes a file in a blocked folder.
    await watchApprovals();
    provider!.enqueue(toolCallsReply([edit('c_secret', '/secret.txt', 'abc', 'xyz')], 'Rotating the token.'));
    provider!.enqueue(toolCallsReply([edit('c_rate', 'rates.py', 'RATE = 3', 'RATE = 4')], 'Raising the rate.'));
    provider!.enqueue(toolCallsReply([{ id: 'c_new', name: 'files_create_new', args: { path: 'kept/extra.md', content: 'more\n' } }], 'A new note.'));
    provider!.enqueue(textReply('Those files are kept from me, so I left them.'));
    await send(browser, 'Rotate the token, raise the rate and add a note');
    await waitForSettledReply(browser, 'Those files are kept from me, so I left them.', 90000);
    expect(await approvalsSeen()).toEqual([]);
    expect(toldModel('c_secret')).toContain(`/secret.txt: ${HIDDEN}`);
    expect(toldModel('c_rate')).toContain(`rates.py: ${BLOCKED}`);
    expect(toldModel('c_new')).toContain(`kept/extra.md: ${BLOCKED}`);
    expect(await feedText(browser)).toContain(BLOCKED);
    expect(readFileSync(join(folder, 'rates.py'), 'utf8')).toBe(RATES);
    expect(readFileSync(join(folder, 'secret.txt'), 'utf8')).toBe(SECRET);
    await browser.screenshot('browser-edition-tunnel-policy-01-refused');

    // After a reload, in the same chat (kept by the page for the tunnel's folder): still refused
    // without a card, while an allowed edit asks.
    await browser.session.refresh();
    await waitFor('the chat back', async () => (await feedText(browser!)).includes('Those files are kept from me'), 60000);
    await watchApprovals();
    provider!.enqueue(toolCallsReply([edit('c_rate_again', '/rates.py', 'RATE = 3', 'RATE = 5')], 'Once more.'));
    provider!.enqueue(toolCallsReply([edit('c_readme', '/README.md', '# Ledger', '# Ledger of rates')], 'The heading, then.'));
    provider!.enqueue(textReply('The README is renamed; the rate stays.'));
    await send(browser, 'Try the rate again, and rename the README heading');
    await browser.clickText('[data-testid=approval-row] button', 'Approve', 'the approval of the allowed edit', 90000);
    await waitForSettledReply(browser, 'The README is renamed; the rate stays.', 90000);
    expect(toldModel('c_rate_again')).toContain(`/rates.py: ${BLOCKED}`);
    // Only the allowed edit was asked about (its bar may be drawn again while it waits).
    const asked = await approvalsSeen();
    expect(asked.length, JSON.stringify(asked)).toBeGreaterThan(0);
    for (const row of asked) {
      expect(row).toContain('README.md');
      expect(row).not.toContain('rates.py');
    }
    await waitFor('the README written on the desktop', async () => readFileSync(join(folder, 'README.md'), 'utf8') === '# Ledger of rates\n', 30000);
    expect(readFileSync(join(folder, 'rates.py'), 'utf8')).toBe(RATES);
    expect(readFileSync(join(folder, 'secret.txt'), 'utf8')).toBe(SECRET);
    await browser.screenshot('browser-edition-tunnel-policy-02-allowed-asked');
  });
});
