// Two windows of the real app on two folders, against the scripted provider on 127.0.0.1: a peer's
// job on a folder no window shows opens the second window, and what happens to one window's desk
// stays in that window: its new chat is not taken for the first window's desk, and when the person
// starts a new chat there while its turn still runs, the busy chat stays at hand in that window's
// rail, not the first window's.
import { describe, expect, it } from 'vitest';

import { makeFolder, peerSession, type RunningApp } from './harness/app';
import { connectEndpoint, feedText, lastAssistantText, openFolder, send, waitForSettledReply } from './harness/chatSteps';
import { clickText } from './harness/roduzazedSteps';
import { textReply, type Step } from './harness/scriptedProvider';
import { railTabs } from './harness/sideChatSteps';
import { chatSuite } from './harness/suite';
import { waitFor } from './harness/webdriver';

const suite = chatSuite('harbour', { 'README.md': '# Harbour\n', 'src/tide.py': 'TIDE = 3\n' }, ['scripted-coder']);
const COUNTING: Step[] = [{ text: 'Counting slowly: ' }, { forever: { text: 'one more, ', everyMs: 80 } }];

/** POST /v1/attach with the running app's peer session, as a peer does. */
async function attach(body: Record<string, unknown>): Promise<number> {
  const session = await waitFor('the peer session', async () => peerSession(suite.home), 30000);
  const response = await fetch(`${session.baseUrl}/v1/attach`, {
    method: 'POST',
    headers: { authorization: `Bearer ${session.token}`, 'content-type': 'application/json' },
    body: JSON.stringify(body),
    signal: AbortSignal.timeout(90000),
  });
  return response.status;
}

const folderName = (app: RunningApp) => app.session.execute<string>(`return document.querySelector('.workspace-folder-name')?.textContent ?? '';`);

describe('two windows on two folders', () => {
  it('keep their own desks: a new chat in one is not the other\'s, and its busy chat stays in its own rail', { timeout: 240000 }, async () => {
    const app = await suite.start();
    await openFolder(app, suite.folder, 'harbour');
    await connectEndpoint(app, suite.provider, 'scripted-coder');
    suite.provider.enqueue(textReply('Tide is three.'));
    await send(app, 'What is the tide?');
    await waitForSettledReply(app, 'Tide is three.');
    const main = await app.session.windowHandle();

    const kiosk = makeFolder(suite.home, 'kiosk', { 'menu.py': 'PRICE = 3\n' });
    expect(await attach({ rootPath: kiosk, jobId: 'pair-kiosk', outcomeIntent: 'Price the menu.' })).toBe(200);
    const other = await waitFor('the second window', async () => (await app.session.windowHandles()).find((handle) => handle !== main));
    await app.session.switchToWindow(other);
    await waitFor('the second window on the kiosk', async () => (await folderName(app)) === 'kiosk', 30000);
    // A turn in the second window's desk, and a new chat there while it still runs.
    suite.provider.enqueue(COUNTING);
    await send(app, 'Count the prices slowly');
    await waitFor('the counting reply', async () => (await lastAssistantText(app)).includes('one more'), 30000);
    const busy = await app.session.execute<string>(`return document.querySelector('[data-testid=history-dock] .history-row[data-active=true]')?.dataset.threadId ?? '';`);
    expect(busy).not.toBe('');
    await clickText(app, '[data-testid=history-dock] .history-dock-button', 'New chat');
    await waitFor('the busy chat in the second window\'s rail', async () => (await railTabs(app)).includes(busy), 20000);
    await app.screenshot('window-pair-01-busy-chat-kept-beside');

    // The first window kept its folder, its desk chat and its rail.
    await app.session.switchToWindow(main);
    expect(await folderName(app)).toBe('harbour');
    await new Promise((resolve) => setTimeout(resolve, 1000));
    expect(await feedText(app)).toContain('Tide is three.');
    expect(await railTabs(app)).toEqual([]);
    await app.screenshot('window-pair-02-first-window-untouched');
  });
});
