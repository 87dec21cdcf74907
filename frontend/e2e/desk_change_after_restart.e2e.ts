// "Change" of the desk's folder right after a restart with two side chats floating over the desk, in
// the real app against the scripted provider on 127.0.0.1: the window opens the folder chosen, the
// floating side chats dock in the rail under their own folder, and the new folder's chat answers;
// and "Change" back works as well.
import { describe, expect, it } from 'vitest';

import { makeFolder, type RunningApp } from './harness/app';
import { readyToChat, send, waitForSettledReply } from './harness/chatSteps';
import { clickCss } from './harness/roduzazedSteps';
import { textReply } from './harness/scriptedProvider';
import { floatingSideChats, railTabs, sideChatWithATurn } from './harness/sideChatSteps';
import { chatSuite } from './harness/suite';
import { waitFor } from './harness/webdriver';

const suite = chatSuite('harbor', { 'README.md': '# Harbor\n' }, ['scripted-coder']);
const folderName = (app: RunningApp) => app.session.execute<string>(`return document.querySelector('.workspace-folder-name')?.textContent ?? '';`);

async function change(app: RunningApp, folder: string, name: string, step: string) {
  app.answerNextDialog(folder);
  await clickCss(app, '[data-testid=workspace-folder-button]', 'Change');
  await waitFor(`${step}: the folder ${name}`, async () => (await folderName(app)) === name, 30000).catch(async (error) => {
    await app.screenshot(`desk-change-after-restart-failure-${step}`);
    throw new Error(`${String(error)}; the window shows "${await folderName(app)}"`);
  });
}

describe('"Change" after a restart with floating side chats', () => {
  it('opens the folder chosen, docks the side chats in the rail, and the new folder\'s chat answers; and back again', { timeout: 300000 }, async () => {
    const inlet = makeFolder(suite.home, 'inlet', { 'README.md': '# Inlet\n' });
    let app = await suite.start();
    await readyToChat(app, suite.provider, suite.folder, 'harbor');
    const first = await sideChatWithATurn(app, suite.provider, 'the first side chat');
    const second = await sideChatWithATurn(app, suite.provider, 'the second side chat');
    await waitFor('both floating', async () => (await floatingSideChats(app)).length === 2, 15000);
    expect((await floatingSideChats(app)).sort()).toEqual([first, second].sort());

    await app.stop();
    app = await suite.start();
    await readyToChat(app, suite.provider, suite.folder, 'harbor');
    await waitFor('the side chats floating again', async () => (await floatingSideChats(app)).length === 2, 20000);
    await app.screenshot('desk-change-after-restart-01-two-floating');

    await change(app, inlet, 'inlet', '02-change');
    await waitFor('the side chats in the rail', async () => {
      const tabs = await railTabs(app);
      return tabs.includes(first) && tabs.includes(second);
    }, 20000);
    expect(await floatingSideChats(app)).toEqual([]);
    suite.provider.enqueue(textReply('Inlet here.'));
    await send(app, 'Hello inlet');
    await waitForSettledReply(app, 'Inlet here.', 30000);
    await app.screenshot('desk-change-after-restart-02-inlet');

    await change(app, suite.folder, 'harbor', '03-change-back');
    await app.screenshot('desk-change-after-restart-03-harbor-again');
  });
});
