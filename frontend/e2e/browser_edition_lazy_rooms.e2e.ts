// The browser edition's rooms that its start view does not show come in files of their own, fetched from
// scripts/serve-web as they are first opened, in headless chromium: the custom endpoint dialog, the
// Extensions sheet and the whiteboard, with turns between, then again after a reload; none shows the line
// of a part that could not load.
import { describe, expect, it } from 'vitest';

import { connectEndpoint, send, waitForSettledReply } from './harness/chatSteps';
import { startChromium } from './harness/chromium';
import { extensionsOpen, notLoaded, opensFromItsOwnFile, whiteboardOpens } from './harness/lazyRoomSteps';
import { textReply } from './harness/scriptedProvider';
import { waitFor } from './harness/webdriver';
import { grantedFolders, keepBrowserEditionSuite } from './browser_edition_steps';

const suite = keepBrowserEditionSuite('lazy-rooms');

async function turn(ask: string, reply: string) {
  suite.provider.enqueue(textReply(reply));
  await send(suite.browser!, ask);
  await waitForSettledReply(suite.browser!, reply, 60000);
}

describe('the browser edition\'s rooms loaded when first opened', () => {
  it('open after the start and after a reload, with turns between', { timeout: 240000 }, async () => {
    const browser = (suite.browser = await startChromium('desktop'));
    await browser.session.navigate(`${suite.server.origin}/`);
    const folders = grantedFolders(browser);
    await folders.make('grove', { 'README.md': '# Grove\n' });
    await folders.open('grove');
    const dialogFiles = await opensFromItsOwnFile(
      browser,
      'custom endpoint dialog',
      async () => browser.session.click((await waitFor('the endpoint link', () => browser.session.findByText('button', 'Use a custom model endpoint (beta)'), 30000))!),
      '.endpoint-dialog',
    );
    // Each room's file is fetched as it first opens, not before.
    expect(dialogFiles.length).toBeGreaterThan(0);
    await browser.session.click(await browser.session.find('.endpoint-dialog button[aria-label="Close"]'));
    await waitFor('the dialog closed', async () => (await browser.session.findAll('.endpoint-dialog')).length === 0);
    await connectEndpoint(browser, suite.provider, 'scripted-coder');
    await turn('What grows in the grove?', 'Olives.');
    expect((await extensionsOpen(browser)).length).toBeGreaterThan(0);
    expect((await whiteboardOpens(browser)).length).toBeGreaterThan(0);
    await turn('And beside them?', 'Figs.');
    await browser.screenshot('browser-edition-lazy-rooms-01-opened');

    await browser.session.refresh();
    await folders.open('grove');
    await waitFor('the chat back', () => browser.session.find('[data-testid=composer-input]'), 30000);
    await turn('After the reload?', 'Still olives.');
    expect((await whiteboardOpens(browser)).length).toBeGreaterThan(0);
    expect((await extensionsOpen(browser)).length).toBeGreaterThan(0);
    expect(await notLoaded(browser)).toBe(0);
    await browser.screenshot('browser-edition-lazy-rooms-02-after-reload');
  });
});
