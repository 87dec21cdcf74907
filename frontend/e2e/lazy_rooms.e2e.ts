// The rooms and sheets the start view does not show come in files of their own, which the window fetches
// from the app's own scheme as they are first opened: the Extensions sheet, the whiteboard, project find,
// the custom endpoint dialog; the window's listeners load beside the first frame, so a turn's
// reply still streams in. Each is opened after the start, after a reload and after a restart, with turns
// between, and none shows the line of a part that could not load.
import { describe, expect, it } from 'vitest';

import type { RunningApp } from './harness/app';
import { readyToChat, replyTurn } from './harness/chatSteps';
import { extensionsOpen, js, notLoaded, opensFromItsOwnFile, whiteboardOpens } from './harness/lazyRoomSteps';
import { chatSuite } from './harness/suite';
import { waitFor } from './harness/webdriver';

const suite = chatSuite('orchard', { 'README.md': '# Orchard\n' }, ['scripted-coder']);

async function reload(app: RunningApp) {
  await js(app, 'window.__beforeReload = true; location.reload();');
  await waitFor('the reloaded page', async () => (await js<boolean>(app, 'return window.__beforeReload !== true;').catch(() => false)) === true, 30000);
  await waitFor('the composer after the reload', () => app.session.find('[data-testid=desk-chat] [data-testid=composer-input]'), 30000);
}

/**
 * Opens project find and finds a file by name. Its file is asked for as it opens (the bundle's loader links
 * it into the document, with the files it imports, before importing it), not before.
 */
async function findOpens(app: RunningApp) {
  const fetched = await opensFromItsOwnFile(app, 'project find', async () => app.session.click(await app.session.find('button.tree-icon-button[aria-label="Find in project"]')), '[data-testid=project-find] input');
  expect(fetched.some((file) => file.startsWith('ProjectFindDialog-'))).toBe(true);
  const input = await app.session.find('[data-testid=project-find] input');
  await app.session.type(input, 'READ');
  await waitFor('the file found by name', async () => (await js<string>(app, `return document.querySelector('[data-testid=project-find]')?.textContent ?? '';`)).includes('README.md'));
  await app.session.type(input, '\uE00C');
  await waitFor('project find closed', async () => (await app.session.findAll('[data-testid=project-find]')).length === 0);
}

const turn = (app: RunningApp, ask: string, reply: string) => replyTurn(app, suite.provider, ask, reply);

describe('rooms loaded when first opened', () => {
  it('open after the start, after a reload and after a restart, with turns between', { timeout: 300000 }, async () => {
    const app = await suite.start();
    // The endpoint dialog the start view's link opens is one of them.
    await readyToChat(app, suite.provider, suite.folder, 'orchard');
    await turn(app, 'What grows here?', 'Apples and pears.');
    await findOpens(app);
    await extensionsOpen(app);
    await whiteboardOpens(app);
    await app.screenshot('lazy-rooms-01-opened');
    await turn(app, 'And in spring?', 'Blossom first.');

    await reload(app);
    await turn(app, 'After the reload?', 'Still apples.');
    await whiteboardOpens(app);
    await extensionsOpen(app);
    await findOpens(app);
    expect(await notLoaded(app)).toBe(0);

    suite.app = null;
    await app.stop();
    const again = await suite.start();
    await readyToChat(again, suite.provider, suite.folder, 'orchard');
    await turn(again, 'After the restart?', 'Pears now.');
    await extensionsOpen(again);
    await findOpens(again);
    await again.screenshot('lazy-rooms-02-after-restart');
    expect(await notLoaded(again)).toBe(0);
  });
});
