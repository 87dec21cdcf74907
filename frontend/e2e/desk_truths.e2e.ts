// Small truths of the desktop window, each in the real app: the conversation rail names the
// assistant as the window does, and an update check that finds neither source says why in the
// console line the shell writes; "Open in Terminal" without the terminal program says which one
// it looked for, and with it opens in the folder.
import { chmodSync, existsSync, mkdirSync, readFileSync, realpathSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { describe, expect, it, onTestFinished } from 'vitest';

import { appBinary, startApp, type RunningApp } from './harness/app';
import { refusedPort } from './harness/listeningPorts';
import { connectEndpoint, openFolder, openOrFindFolder, send, waitForSettledReply } from './harness/chatSteps';
import { textReply } from './harness/scriptedProvider';
import { chatSuite } from './harness/suite';
import { waitFor } from './harness/webdriver';

const suite = chatSuite('lantern-desk', { 'README.md': '# Lantern\n', 'src/lamp.ts': 'export const lamp = "on";\n' }, ['scripted-coder']);

const longReply = (topic: string) =>
  Array.from({ length: 40 }, (_, index) => `Line ${index + 1} about the ${topic}: the lantern keeps its wick trimmed.`).join('\n\n');

describe('the window says things in its own words', () => {
  it('names the assistant in the conversation rail as the window does, over several turns', { timeout: 120000 }, async () => {
    const { provider } = suite;
    const app = await suite.start();
    await openFolder(app, suite.folder, 'lantern-desk');
    await connectEndpoint(app, provider, 'scripted-coder');
    for (const topic of ['wick', 'glass', 'oil']) {
      provider.enqueue(textReply(longReply(topic)));
      await send(app, `Tell me about the ${topic}.`);
      await waitForSettledReply(app, `Line 40 about the ${topic}`);
    }
    const labels = await waitFor('the conversation rail', async () => {
      const found = await app.session.execute<string[]>(`return [...document.querySelectorAll('.rail-notch')].map((b) => b.getAttribute('aria-label'));`);
      return found.length >= 6 ? found : null;
    });
    expect(labels).toContain('Jump to message from You');
    expect(labels).toContain('Jump to message from Quorvex');
    expect(labels.every((label) => label === 'Jump to message from You' || label === 'Jump to message from Quorvex')).toBe(true);
    expect(await app.session.findByText('.brand-word', 'Quorvex')).not.toBeNull();
    await app.screenshot('desk-truths-01-conversation-rail');
  });

  it('finds chats in the history by the text of their messages, not only their titles, also after a restart', { timeout: 180000 }, async () => {
    const { provider } = suite;
    let app = await suite.start();
    await openOrFindFolder(app, suite.folder, 'lantern-desk');
    const ready = await waitFor('the composer or the start view', async () =>
      (await app.session.findAll('[data-testid=composer-input]')).length ? 'composer' : (await app.session.findByText('button', 'Use a custom model endpoint (beta)')) ? 'start' : null,
    20000);
    if (ready === 'start') await connectEndpoint(app, provider, 'scripted-coder');
    const deskChatId = () => app.session.execute<string>(`return document.querySelector('[data-testid=history-dock] .history-row[data-active="true"]')?.getAttribute('data-thread-id') ?? '';`);
    provider.enqueue(textReply(longReply('wick')));
    await send(app, 'Tell me about the wick again.');
    await waitForSettledReply(app, 'Line 40 about the wick');
    const lanternChat = await waitFor('the lantern chat active', async () => (await deskChatId()) || null);
    await app.session.click((await waitFor('the new chat button', () => app.session.findByText('[data-testid=history-dock] button', 'New chat')))!);
    await waitFor('a new chat', async () => {
      const id = await deskChatId();
      return id && id !== lanternChat ? id : null;
    });
    provider.enqueue(textReply('The harbour is calm at dawn.'));
    await send(app, 'How is the harbour?');
    await waitForSettledReply(app, 'The harbour is calm at dawn.');
    const harbourChat = await deskChatId();

    const search = async (query: string) => {
      const field = await app.session.find('[data-testid=history-dock] input.history-search');
      await app.session.type(field, '\uE009a\uE009\uE003' + query);
      await waitFor(`"${query}" typed`, async () => (await app.session.execute<string>('return arguments[0].value;', field)) === query);
    };
    const shownIds = () => app.session.execute<string[]>(`return [...document.querySelectorAll('[data-testid=history-dock] .history-rows .history-row')].map((row) => row.getAttribute('data-thread-id'));`);
    const cases = [
      { query: 'wick TRIMMED', ids: [lanternChat] },
      { query: 'calm at dawn', ids: [harbourChat] },
      { query: 'lantern keeps', ids: [lanternChat] },
      { query: 'no chat says this', ids: [] as string[] },
    ];
    for (const round of [1, 2]) {
      await app.session.click(await waitFor('the search button', () => app.session.find('[data-testid=history-dock] [aria-label="Search chats in this folder"]')));
      await waitFor('the search field', () => app.session.find('[data-testid=history-dock] input.history-search'));
      for (const { query, ids } of cases) {
        await search(query);
        await waitFor(`the chats with "${query}"`, async () => JSON.stringify(await shownIds()) === JSON.stringify(ids) ? true : null);
        if (ids.length === 0) expect(await app.session.texts('[data-testid=history-dock] .history-empty')).toEqual(['No conversations match.']);
      }
      await search('wick trimmed');
      await waitFor('the lantern chat found', async () => JSON.stringify(await shownIds()) === JSON.stringify([lanternChat]) ? true : null);
      await app.screenshot(`desk-truths-0${round + 2}-history-found-by-message`);
      if (round === 1) {
        await app.stop();
        app = await suite.start();
        await openOrFindFolder(app, suite.folder, 'lantern-desk');
        await waitFor('both chats listed', async () => ((await shownIds()).length === 2 ? true : null), 30000);
      }
    }
  });

  it('says why an update check found neither the policy nor the updater', { timeout: 120000 }, async () => {
    // Nothing listens on this port: the updater's request is refused on this computer.
    const held = await refusedPort();
    onTestFinished(held.release);
    const refused = held.port;
    const app = (suite.app = await startApp(suite.home, appBinary, { QUORVEX_DEVTOOLS: '1', QUORVEX_UPDATE_ENDPOINT: `http://127.0.0.1:${refused}/updates` }));
    await openOrFindFolder(app, suite.folder, 'lantern-desk');
    // The first check runs by itself a little after the window starts; this only bounds a hang.
    const line = await waitFor('the failed check in the console', async () => app.log().split('\n').find((entry) => entry.includes('[desktop-update] check failed')) ?? null, 60000);
    expect(line).toContain('the policy: No web service address is set');
    expect(line).toContain(`the updater: `);
    expect(line).toContain(`127.0.0.1:${refused}`);
    const updater = app.log().split('\n').find((entry) => entry.includes('[desktop-update] updater check failed'))!;
    expect(updater).toContain(`127.0.0.1:${refused}`);
  });

  it('"Open in Terminal" names the terminal program it looked for when there is none, and opens in the folder when there is', { timeout: 120000 }, async () => {
    const opened = join(suite.home.root, 'terminal-opened.txt');
    const recorder = join(suite.home.root, 'bin', 'recording-terminal');
    mkdirSync(join(suite.home.root, 'bin'), { recursive: true });
    writeFileSync(recorder, `#!/bin/sh\npwd > '${opened}'\n`);
    chmodSync(recorder, 0o755);
    const openInTerminal = async (app: RunningApp) => {
      const filesTab = await app.session.findByText('.tab', 'Files');
      if (filesTab) await app.session.click(filesTab);
      await waitFor('the src row', () => app.session.find('[role=treeitem][data-path="/src"]'));
      await app.session.execute(
        `const row = document.querySelector('[role=treeitem][data-path="/src"]');
         const box = row.getBoundingClientRect();
         row.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: box.left + 10, clientY: box.top + 5 }));`,
      );
      await app.session.click(await waitFor('the menu item', () => app.session.findByText('.context-menu-item', 'Open in Terminal')));
    };
    const cases = [
      { terminal: 'quorvex-absent-terminal', says: 'No terminal program was found: looked for "quorvex-absent-terminal" (the TERMINAL setting) on PATH. Install it, or set TERMINAL to the terminal program you use.' },
      { terminal: recorder, says: null },
    ];
    for (const { terminal, says } of cases) {
      const app = (suite.app = await startApp(suite.home, appBinary, { TERMINAL: terminal }));
      await openOrFindFolder(app, suite.folder, 'lantern-desk');
      await openInTerminal(app);
      if (says) {
        const alert = await waitFor('the reason shown', async () => (await app.session.texts('[data-testid=open-action-failure] span'))[0] ?? null);
        expect(alert).toBe(says);
        await app.screenshot('desk-truths-02-no-terminal-program');
        await app.session.click((await app.session.findByText('[data-testid=open-action-failure] button', 'Dismiss'))!);
        await waitFor('the reason dismissed', async () => (await app.session.findAll('[data-testid=open-action-failure]')).length === 0);
      } else {
        await waitFor('the terminal started', async () => existsSync(opened) && readFileSync(opened, 'utf8').trim() !== '');
        expect(readFileSync(opened, 'utf8').trim()).toBe(realpathSync(join(suite.folder, 'src')));
        expect(await app.session.findAll('[data-testid=open-action-failure]')).toEqual([]);
      }
      await app.stop();
      suite.app = null;
    }
  });
});
