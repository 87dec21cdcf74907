// A chat deleted while its turn runs, in the real window against the scripted provider on 127.0.0.1:
// from the folder's chat list ("Delete chat", then "Delete") and from a side chat's own menu, the
// chat's running command is stopped and the chat is gone from the list, and stays gone when the
// stopped turn has ended and after a restart; the desk it was on takes a new chat; the chats beside
// it stay as they were.
import { describe, expect, it } from 'vitest';

import type { RunningApp } from './harness/app';
import { feedText, readyToChat, send, waitForSettledReply } from './harness/chatSteps';
import { clickCss, clickText } from './harness/roduzazedSteps';
import { textReply, toolCallsReply } from './harness/scriptedProvider';
import { floatingSideChats, railTabs, sideChatPanelText, sideChatWithATurn } from './harness/sideChatSteps';
import { chatSuite } from './harness/suite';
import { waitFor } from './harness/webdriver';

const suite = chatSuite('uris', { 'uri.py': 'def normalise(uri):\n    return uri.lower()\n', 'run_tests.sh': 'sleep 60\n' }, ['scripted-coder']);

const js = <T>(app: RunningApp, script: string, ...args: unknown[]) => app.session.execute<T>(script, ...args);
const listed = (app: RunningApp) => js<string[]>(app, `return [...document.querySelectorAll('[data-testid=history-dock] .history-row')].map((row) => row.dataset.threadId);`);
const deskChat = (app: RunningApp) => js<string>(app, `return document.querySelector('[data-testid=desk-chat]')?.getAttribute('data-chat-id') ?? '';`);
const longRun = (id: string) => toolCallsReply([{ id, name: 'terminal_run', args: { command: 'sh run_tests.sh', purpose: 'run the tests' } }], 'Running the slow tests.');
/** Waits long enough for a stopped turn to have sealed and stored what it had. */
const settle = () => new Promise((resolve) => setTimeout(resolve, 3000));

describe('a chat deleted while its turn runs', () => {
  it('is stopped and gone from the list, also once its turn has ended and after a restart, whether deleted from the list or from its side chat', { timeout: 300000 }, async () => {
    const { provider } = suite;
    let app = await suite.start();
    await readyToChat(app, provider, suite.folder, 'uris');
    provider.enqueue(textReply('normalise() lower-cases the URI.'));
    await send(app, 'What does normalise do?');
    await waitForSettledReply(app, 'lower-cases the URI.');
    const kept = await deskChat(app);

    // A second chat whose command runs, deleted from the folder's list.
    await clickText(app, '[data-testid=history-dock] .history-dock-button', 'New chat');
    await waitFor('the new chat on the desk', async () => (await deskChat(app)) !== kept, 20000);
    const doomed = await deskChat(app);
    provider.enqueue(longRun('call_slow'));
    await send(app, 'Run the slow tests');
    await waitFor('the command running', async () => (await feedText(app)).includes('sh run_tests.sh'), 30000);
    await waitFor('the chat listed', async () => (await listed(app)).includes(doomed), 20000);
    // The row's buttons show under the pointer.
    await app.session.pointAt(await app.session.find(`[data-testid=history-dock] .history-row[data-thread-id="${doomed}"]`));
    await clickCss(app, `[data-testid=history-dock] .history-row[data-thread-id="${doomed}"] button[title="Delete chat"]`);
    await clickText(app, '[data-testid=history-delete-confirm] button', 'Delete');
    await waitFor('the chat gone from the list', async () => !(await listed(app)).includes(doomed), 20000);
    // The desk takes a new chat in its place, not the deleted one's transcript.
    await waitFor('a new chat on the desk', async () => !['', doomed].includes(await deskChat(app)), 20000);
    await settle();
    await app.screenshot('delete-running-01-deleted-from-the-list');
    expect(await feedText(app)).not.toContain('Running the slow tests.');
    expect(await listed(app)).not.toContain(doomed);
    expect(await listed(app)).toContain(kept);

    // A side chat whose command runs, deleted from its own menu.
    const side = await sideChatWithATurn(app, provider, 'a side question');
    provider.enqueue(longRun('call_side_slow'));
    const box = await waitFor('the side composer', () => app.session.find(`[data-testid=side-chat-float][data-room-id="${side}"] [data-testid=composer-input]`));
    await app.session.click(box);
    await app.session.type(box, 'Run the slow tests here\uE007');
    await waitFor('the side command running', async () => (await sideChatPanelText(app, side)).includes('sh run_tests.sh'), 30000);
    await waitFor('the side chat listed', async () => (await listed(app)).includes(side), 20000);
    await clickCss(app, `[data-testid=side-chat-float][data-room-id="${side}"] button[title="More"]`);
    await clickText(app, '.chat-menu-item', 'Delete');
    await waitFor('the side chat closed', async () => !(await floatingSideChats(app)).includes(side), 20000);
    await settle();
    expect(await listed(app)).not.toContain(side);
    expect(await railTabs(app)).not.toContain(side);

    await app.stop();
    app = await suite.start();
    await readyToChat(app, provider, suite.folder, 'uris');
    await waitFor('the list after the restart', async () => (await listed(app)).includes(kept), 30000);
    await app.screenshot('delete-running-02-after-restart');
    expect(await listed(app)).not.toContain(doomed);
    expect(await listed(app)).not.toContain(side);
    expect(await railTabs(app)).not.toContain(side);
  });

  it('an idle desk chat deleted from the list leaves the desk for a new chat, and stays deleted after a restart', { timeout: 180000 }, async () => {
    const { provider } = suite;
    let app = await suite.start();
    await readyToChat(app, provider, suite.folder, 'uris');
    await clickText(app, '[data-testid=history-dock] .history-dock-button', 'New chat');
    await waitFor('a fresh chat on the desk', async () => !(await feedText(app)).includes('YOU'), 20000);
    provider.enqueue(textReply('The tests assert one case.'));
    await send(app, 'What do the tests check?');
    await waitForSettledReply(app, 'The tests assert one case.');
    const idle = await deskChat(app);
    expect(idle).not.toBe('');
    await waitFor('the chat listed', async () => (await listed(app)).includes(idle), 20000);
    await app.session.pointAt(await app.session.find(`[data-testid=history-dock] .history-row[data-thread-id="${idle}"]`));
    await clickCss(app, `[data-testid=history-dock] .history-row[data-thread-id="${idle}"] button[title="Delete chat"]`);
    await clickText(app, '[data-testid=history-delete-confirm] button', 'Delete');
    await waitFor('a new chat on the desk', async () => ![idle, ''].includes(await deskChat(app)), 20000);
    await waitFor('the deleted transcript gone', async () => !(await feedText(app)).includes('The tests assert one case.'), 20000);
    expect(await listed(app)).not.toContain(idle);
    await app.screenshot('delete-running-03-idle-desk-chat');

    await app.stop();
    app = await suite.start();
    await readyToChat(app, provider, suite.folder, 'uris');
    await waitFor('the list after the restart', async () => (await listed(app)).length > 0, 30000);
    expect(await listed(app)).not.toContain(idle);
    expect(await feedText(app)).not.toContain('The tests assert one case.');
  });
});
