// The browser edition as a new user meets it, end to end in headless
// chromium on the page scripts/serve-web serves (without a web service): a
// local endpoint that cannot be reached says why (nothing answering, or the
// page's origin not allowed, named, and the latter at once), a user's message shows as typed, the
// chat comes back after a reload, the folder's chats are listed under the
// tree and their drawer leaves the composer in reach, and the agent's
// commands run in the page as a shell runs them.
import { describe, expect, it } from 'vitest';

import { connectEndpoint, send, typeInto, waitForSettledReply } from './harness/chatSteps';
import { startChromium } from './harness/chromium';
import { refusedPort } from './harness/listeningPorts';
import { startScriptedProvider, textReply, toolCallsReply, type Step } from './harness/scriptedProvider';
import { waitFor } from './harness/webdriver';
import { grantedFolders, keepBrowserEditionSuite } from './browser_edition_steps';

const suite = keepBrowserEditionSuite('chat', () => suite.provider.setCors(true));

async function startPage(): Promise<ReturnType<typeof grantedFolders>> {
  const browser = (suite.browser = await startChromium('desktop'));
  await browser.session.navigate(`${suite.server.origin}/`);
  return grantedFolders(browser);
}

const feedText = () => suite.browser!.session.execute<string>('return document.querySelector("[data-testid=thread-feed]")?.innerText ?? "";');

/** Whether the element matching `css` is what a click at its centre reaches (nothing lies over it). */
const inReach = (css: string) =>
  suite.browser!.session.execute<boolean>(
    `const element = document.querySelector(arguments[0]);
     if (!element) return false;
     const box = element.getBoundingClientRect();
     const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
     return hit !== null && (hit === element || element.contains(hit));`,
    css,
  );

describe('the browser edition tells the truth and keeps the chat', () => {
  it('says why a local endpoint cannot be reached: nothing answering there, or the page\'s origin not allowed', { timeout: 120000 }, async () => {
    await startPage();
    const session = suite.browser!.session;
    const uncors = await startScriptedProvider(['scripted-coder'], { cors: false });
    try {
      await suite.browser!.clickText('button', 'Use a custom model endpoint (beta)', 'the custom endpoint button');
      await suite.browser!.clickText('button', 'Custom URL', 'the Custom URL preset');
      const testConnection = async (url: string) => {
        const input = await session.find('input[name="endpoint-url"]');
        await session.click(input);
        await session.type(input, '\uE009a\uE009\uE003');
        await typeInto(suite.browser!, 'endpoint-url', url);
        await suite.browser!.clickText('button', 'Test connection', 'the Test connection button');
        return waitFor('the connection error', async () => (await suite.browser!.shownTexts('.settings-error')).find((text) => text.length > 0), 30000);
      };

      const refused = await testConnection(uncors.chatUrl);
      const endpoint = new URL(uncors.chatUrl).origin;
      expect(refused).toBe(
        `The endpoint ${endpoint} answered, but it does not allow calls from this page's origin, ${suite.server.origin}: ` +
          `the server must allow that origin (CORS), as OLLAMA_ORIGINS does for Ollama, "Enable CORS" for LM Studio, ` +
          `--cors-origins for llama-server and --allowed-origins for vLLM.`,
      );
      await suite.browser!.screenshot('browser-edition-chat-01-origin-not-allowed');

      const closed = await refusedPort();
      const port = closed.port;
      try {
        const silent = await testConnection(`http://127.0.0.1:${port}/v1/chat/completions`);
        expect(silent).toBe(`Nothing answered at http://127.0.0.1:${port}: check that the server is running and that the address is right.`);
      } finally {
        await closed.release();
      }
    } finally {
      await uncors.close();
    }

    // Connected, a turn to an endpoint that stops allowing the page says the same.
    await session.navigate(`${suite.server.origin}/`);
    await connectEndpoint(suite.browser!, suite.provider, 'scripted-coder');
    suite.provider.setCors(false);
    // The browser asks the endpoint first (a preflight) for every try of the call.
    const triesBefore = suite.provider.preflights();
    await send(suite.browser!, 'Are you there?');
    await waitFor('the turn failing with the reason', async () => (await feedText()).includes(`does not allow calls from this page's origin, ${suite.server.origin}`), 60000);
    // A refusal no second try changes is said at once, headed by what happened.
    expect(suite.provider.preflights() - triesBefore).toBe(1);
    expect(await suite.browser!.shownTexts('[data-testid=provider-card] .provider-card-title')).toEqual(['The endpoint does not allow this page']);
    await suite.browser!.screenshot('browser-edition-chat-02-turn-origin-not-allowed');
  });

  it('shows a message as typed, brings the chat back after a reload, lists the folder\'s chats under the tree, and keeps the composer in reach of the drawer', { timeout: 180000 }, async () => {
    const folders = await startPage();
    await folders.make('ledger', { 'README.md': '# Ledger\n', 'inventory/a.py': 'def a():\n    return 1\n' });
    await folders.open('ledger');
    await connectEndpoint(suite.browser!, suite.provider, 'scripted-coder');
    const typed = "wc -l inventory/*.py ;; find . -name '*.py' and __init__ files";
    suite.provider.enqueue(textReply('Counted the lines.'));
    await send(suite.browser!, typed);
    await waitForSettledReply(suite.browser!, 'Counted the lines.', 60000);
    const userMessage = () => suite.browser!.session.execute<string>('const m = document.querySelectorAll("[data-testid=user-message] .message-user-text"); return m.length ? m[m.length - 1].innerText : "";');
    expect(await userMessage()).toBe(typed);

    // The reloaded page opens the folder on its desk chat, as it was.
    await suite.browser!.session.refresh();
    await folders.open('ledger');
    await waitFor('the chat back on the desk', async () => (await feedText()).includes('Counted the lines.'), 30000);
    expect(await userMessage()).toBe(typed);
    await suite.browser!.screenshot('browser-edition-chat-03-after-reload');

    // The folder's chats are listed under the tree, the files in view; "New chat" starts another.
    const dockRows = () => suite.browser!.shownTexts('[data-testid=history-dock] .history-row-main');
    await waitFor('the chat under the tree', async () => (await dockRows()).some((row) => row.includes('wc -l inventory')), 30000);
    await suite.browser!.clickText('[data-testid=history-dock] button', 'New chat', 'the New chat button');
    await waitFor('a new chat on the desk', async () => !(await feedText()).includes('Counted the lines.'), 30000);
    suite.provider.enqueue(textReply('A second chat.'));
    await send(suite.browser!, 'Start over');
    await waitForSettledReply(suite.browser!, 'A second chat.', 60000);
    await waitFor('both chats under the tree', async () => (await dockRows()).length === 2, 30000);
    await suite.browser!.clickText('[data-testid=history-dock] .history-row-main', 'wc -l inventory', 'the first chat');
    await waitFor('the first chat again', async () => (await feedText()).includes('Counted the lines.'), 30000);

    // With the files tucked away, the drawer lists them beside the chat, the composer's Send still in reach.
    await suite.browser!.clickText('button', 'Hide files', 'the Hide files button');
    await suite.browser!.clickText('button', 'Chat history', 'the history button');
    await waitFor('the drawer', () => suite.browser!.session.find('#thread-history-drawer'));
    await waitFor('the Send button in reach', () => inReach('[data-send-button]'), 10000);
    await suite.browser!.screenshot('browser-edition-chat-04-drawer');
    await suite.browser!.clickText('button', 'Close history', 'the close history button');
    await suite.browser!.clickText('button', 'Show files', 'the Show files button');
    await waitFor('the chats under the tree again', async () => (await dockRows()).length === 2, 30000);
    expect(await suite.browser!.session.findAll('#thread-history-drawer')).toEqual([]);

    // "Delete chat" asks first: Cancel keeps the chat, Delete removes it.
    const deleteSecond = async () =>
      suite.browser!.session.execute(
        `const row = [...document.querySelectorAll('[data-testid=history-dock] .history-row')].find((each) => each.innerText.includes('Start over'));
         row.querySelector('[aria-label="Delete chat"]').click();`,
      );
    await deleteSecond();
    await waitFor('the delete question', () => suite.browser!.session.find('[data-testid=history-delete-confirm]'), 10000);
    await suite.browser!.screenshot('browser-edition-chat-05-delete-asks');
    expect(await dockRows()).toHaveLength(2);
    await suite.browser!.clickText('[data-testid=history-delete-confirm] button', 'Cancel', 'Cancel');
    expect(await suite.browser!.session.findAll('[data-testid=history-delete-confirm]')).toEqual([]);
    expect(await dockRows()).toHaveLength(2);
    await deleteSecond();
    await suite.browser!.clickText('[data-testid=history-delete-confirm] button', 'Delete', 'Delete');
    await waitFor('the chat deleted', async () => (await dockRows()).length === 1, 30000);
    expect((await dockRows())[0]).toContain('wc -l inventory');
  });

  it('follows a long reply streaming under its message with no resize loop reported', { timeout: 120000 }, async () => {
    const folders = await startPage();
    await folders.make('tides', { 'README.md': '# Tides\n' });
    await folders.open('tides');
    await connectEndpoint(suite.browser!, suite.provider, 'scripted-coder');
    await suite.browser!.session.execute(`window.__pageErrors = []; window.addEventListener('error', (event) => window.__pageErrors.push(String(event.message)));`);
    suite.provider.enqueue(textReply('A short answer first.'));
    await send(suite.browser!, 'Is the tide report ready?');
    await waitForSettledReply(suite.browser!, 'A short answer first.', 60000);
    // The second message is pinned near the top; the runway below it shrinks with every line.
    const lines: Step[] = [];
    for (let i = 1; i <= 24; i += 1) lines.push({ text: `Line ${i} of the tide report.\n\n` }, { pause: 30 });
    suite.provider.enqueue([...lines, { text: 'End of the report.' }, { finish: 'stop' }]);
    await send(suite.browser!, 'Read me the tide report');
    await waitForSettledReply(suite.browser!, 'End of the report.', 60000);
    await suite.browser!.screenshot('browser-edition-chat-06-long-reply');
    expect(await suite.browser!.session.execute<string[]>('return window.__pageErrors;')).toEqual([]);
  });

  it('runs the agent\'s commands as a shell does: pipes, globs, grep\'s lines, no /tmp in the project, folders kept and committed, and says what cannot run here', { timeout: 180000 }, async () => {
    const folders = await startPage();
    await folders.make('pyshop', { 'README.md': '# Shop\n', 'inventory/a.py': 'def a():\n    return 1\n', 'inventory/b.py': 'def b():\n    x = 2\n    return x\n' });
    await folders.open('pyshop');
    await connectEndpoint(suite.browser!, suite.provider, 'scripted-coder');
    const commands = [
      'cat inventory/b.py | grep -n return',
      'wc -l inventory/*.py',
      'echo scratch > /tmp/x.txt',
      'mkdir -p reports/2024',
      'grep -rn return inventory',
      'npm test',
      'ls inventory/*.py',
      'ls inventory/*.py README.md | wc -l',
      'ls inventory',
    ];
    suite.provider.enqueue(toolCallsReply(commands.map((command, index) => ({ id: `call_${index}`, name: 'terminal_run', args: { command } }))));
    suite.provider.enqueue(textReply('Looked around.'));
    await send(suite.browser!, 'Look around the inventory');
    await waitForSettledReply(suite.browser!, 'Looked around.', 60000);
    const turns = suite.provider.requests.filter((request) => request.turn);
    const results: string[] = turns.at(-1)!.body.messages.filter((message: { role: string }) => message.role === 'tool').map((message: { content: string }) => message.content);
    expect(results).toHaveLength(commands.length);
    expect(results[0]).toContain('3:    return x');
    expect(results[0]).not.toContain('web service');
    expect(results[1]).toContain('      2 inventory/a.py\n      3 inventory/b.py\n      5 total');
    expect(results[2]).toContain("Cannot write /tmp/x.txt: /tmp is not part of the project");
    expect(results[3]).toBe('');
    expect(results[4]).toContain('inventory/a.py:2:    return 1\ninventory/b.py:3:    return x');
    expect(results[4]).not.toContain('inventory/b.py-1-');
    expect(results[5]).toContain('Browser terminal cannot run `npm` because it cannot run the project.');
    expect(results[5]).toContain('the Quorvex desktop app runs them');
    expect(results[5]).not.toContain('hosted');
    expect(results[6]).toContain('inventory/a.py\ninventory/b.py');
    expect(results[6]).not.toContain('not found');
    expect(results[7]).toMatch(/(^|\s)3$/);
    expect(results[8]).toContain('a.py');
    expect(results[8]).toContain('b.py');
    await folders.treeRow('/reports/2024');
    expect(await folders.treePaths()).not.toContain('/tmp');

    // The folder the agent made is still there after a reload, and Commit to Disk makes it on disk.
    await suite.browser!.session.refresh();
    await folders.open('pyshop');
    await folders.treeRow('/reports/2024');
    await waitFor('the Commit to Disk button in reach', () => inReach('button.commit-to-disk'), 30000);
    await suite.browser!.clickText('button', 'Commit to Disk', 'the Commit to Disk button');
    await waitFor('the folder on disk', async () => (await folders.kind('pyshop', 'reports/2024')) === 'directory', 30000);
    expect(await folders.kind('pyshop', 'tmp')).toBe('');
    await suite.browser!.screenshot('browser-edition-chat-05-shell');
  });
});
