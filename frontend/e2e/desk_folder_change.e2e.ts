// "Change" of the desk's folder in the real app against the scripted provider on 127.0.0.1. While a
// turn waits for an approval: the turn stays with its chat and folder (docked in the rail), its
// approval writes into that folder even while the other is open, and never into the other. The side
// chats floating over the folder that closes dock in the rail under their own folder, rather than
// stay over the other folder's files, and stay docked after a restart.
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { describe, expect, it } from 'vitest';

import { makeFolder, type RunningApp } from './harness/app';
import { connectEndpoint, feedText, openOrFindFolder, readyToChat, send } from './harness/chatSteps';
import { clickCss } from './harness/roduzazedSteps';
import { textReply, toolCallsReply } from './harness/scriptedProvider';
import { floatingSideChats, railGroups, railTabs, sideChatPanelText, sideChatWithATurn } from './harness/sideChatSteps';
import { chatSuite } from './harness/suite';
import { waitFor } from './harness/webdriver';

const MAIN = 'export const harbour = "north";\n';
const suite = chatSuite('alpha', { 'README.md': '# Alpha\n', 'src/main.ts': MAIN }, ['scripted-coder']);

const js = <T>(app: RunningApp, script: string, ...args: unknown[]) => app.session.execute<T>(script, ...args);
const approvals = (app: RunningApp) => js<number>(app, 'return document.querySelectorAll("[data-testid=approval-row]").length;');

describe('the desk folder changed while an approval waits', () => {
  it('keeps the waiting turn with its own chat and folder: approved from the rail it writes there, never into the other folder', { timeout: 240000 }, async () => {
    const { provider } = suite;
    const beta = makeFolder(suite.home, 'beta', { 'README.md': '# Beta\n', 'src/main.ts': MAIN });
    const app = await suite.start();
    await openOrFindFolder(app, suite.folder, 'alpha');
    const seen = await waitFor('the composer or the start view', async () =>
      (await app.session.findAll('[data-testid=desk-chat] [data-testid=composer-input]')).length ? 'composer' : (await app.session.findByText('button', 'Use a custom model endpoint (beta)')) ? 'start' : null,
    20000);
    if (seen === 'start') await connectEndpoint(app, provider, 'scripted-coder');

    provider.enqueue(toolCallsReply([{ id: 'call_read', name: 'workspace_read_files', args: { paths: ['src/main.ts'] } }], 'Let me look.'));
    provider.enqueue(toolCallsReply([{ id: 'call_edit', name: 'files_make_edits', args: { edits: [{ path: 'src/main.ts', exact_text_to_replace: '"north"', replacement_text: '"south"' }] } }]));
    provider.enqueue(textReply('The harbour is south now.'));
    await send(app, 'Move the harbour south');
    await waitFor('the approval bar', () => app.session.findByText('[data-testid=approval-row] button', 'Approve'), 60000);
    await app.screenshot('desk-folder-change-01-approval-waits');

    app.answerNextDialog(beta);
    await clickCss(app, '[data-testid=workspace-folder-button]', 'Change');
    await waitFor('the other folder', () => app.session.findByText('.workspace-folder-name', 'beta'), 30000);
    await app.screenshot('desk-folder-change-02-other-folder');
    // Beta's desk has no approval of alpha's turn: that turn went to the rail with its own chat.
    expect(await js<number>(app, 'return document.querySelectorAll("[data-testid=desk-chat] [data-testid=approval-row]").length;')).toBe(0);
    const alphaChat = await waitFor('alpha\'s chat in the rail', () =>
      js<string | null>(app, `return [...document.querySelectorAll('.dock-tab')].find((tab) => tab.innerText.includes('Move the harbour'))?.dataset.roomId ?? null;`),
    20000);
    // Approving there, with beta open, writes into alpha's file, never into beta's.
    await clickCss(app, `.dock-tab[data-room-id="${alphaChat}"] .dock-tab-main`);
    const panel = `[data-testid=side-chat-float][data-room-id="${alphaChat}"]`;
    await app.session.click(await waitFor('the approval in alpha\'s panel', () => app.session.findByText(`${panel} [data-testid=approval-row] button`, 'Approve'), 30000));
    await waitFor('the turn done in alpha\'s panel', async () => (await js<string>(app, `return document.querySelector(arguments[0])?.innerText ?? '';`, panel)).includes('The harbour is south now.'), 30000);
    await app.screenshot('desk-folder-change-03-approved-from-the-rail');
    expect(readFileSync(join(suite.folder, 'src/main.ts'), 'utf8')).toBe(MAIN.replace('"north"', '"south"'));
    expect(readFileSync(join(beta, 'src/main.ts'), 'utf8')).toBe(MAIN);

    // Back on alpha: its chat shows the finished turn, and beta's file is still its own.
    app.answerNextDialog(suite.folder);
    await clickCss(app, '[data-testid=workspace-folder-button]', 'Change');
    await waitFor('alpha again', () => app.session.findByText('.workspace-folder-name', 'alpha'), 30000);
    await waitFor('the finished turn in alpha', async () => (await feedText(app)).includes('The harbour is south now.') || (await js<string>(app, 'return document.body.innerText;')).includes('The harbour is south now.'), 30000);
    expect(await approvals(app)).toBe(0);
    expect(readFileSync(join(beta, 'src/main.ts'), 'utf8')).toBe(MAIN);
    await app.screenshot('desk-folder-change-04-back-on-alpha');
  });

  it('docks the side chats floating over the folder that closes in the rail, under their folder, also after a restart', { timeout: 240000 }, async () => {
    const { provider } = suite;
    const gamma = makeFolder(suite.home, 'gamma', { 'README.md': '# Gamma\n', 'src/main.ts': MAIN });
    // A fresh app takes the folder dialog's answers from the first again: the earlier case's are spent.
    writeFileSync(suite.home.answersFile, '');
    let app = await suite.start();
    await readyToChat(app, provider, suite.folder, 'alpha');
    const groupOf = async (room: string) => (await railGroups(app)).find((group) => group.rooms.includes(room))?.label.toLowerCase() ?? '';
    const change = async (folder: string, name: string) => {
      app.answerNextDialog(folder);
      await clickCss(app, '[data-testid=workspace-folder-button]', 'Change');
      await waitFor(`the folder ${name}`, () => app.session.findByText('.workspace-folder-name', name), 30000);
    };

    const alphaChat = await sideChatWithATurn(app, provider, 'a note on alpha');
    expect(await floatingSideChats(app)).toContain(alphaChat);
    await change(gamma, 'gamma');
    await waitFor('alpha\'s side chat docked in the rail', async () => !(await floatingSideChats(app)).includes(alphaChat) && (await railTabs(app)).includes(alphaChat), 15000);
    expect(await groupOf(alphaChat)).toBe('alpha');
    await app.screenshot('desk-folder-change-05-alpha-side-chat-docked');

    // Gamma's own side chat floats over gamma; back on alpha it docks, and alpha's stays docked.
    const gammaChat = await sideChatWithATurn(app, provider, 'a note on gamma');
    await change(suite.folder, 'alpha');
    await waitFor('gamma\'s side chat docked in the rail', async () => !(await floatingSideChats(app)).includes(gammaChat) && (await railTabs(app)).includes(gammaChat), 15000);
    expect(await floatingSideChats(app)).not.toContain(alphaChat);
    expect(await groupOf(gammaChat)).toBe('gamma');
    await app.screenshot('desk-folder-change-06-gamma-side-chat-docked');

    // Alpha's side chat opens from its tab with its conversation; after a restart it floats again and gamma's stays docked.
    await clickCss(app, `.dock-tab[data-room-id="${alphaChat}"] .dock-tab-main`);
    await waitFor('alpha\'s side chat with its conversation', async () => (await sideChatPanelText(app, alphaChat)).includes('Noted: a note on alpha.'), 20000);
    await app.stop();
    app = await suite.start();
    await openOrFindFolder(app, suite.folder, 'alpha');
    await waitFor('both side chats back in the rail', async () => {
      const tabs = await railTabs(app);
      return tabs.includes(alphaChat) && tabs.includes(gammaChat);
    }, 30000);
    await waitFor('alpha\'s side chat floating again', async () => (await sideChatPanelText(app, alphaChat)).includes('Noted: a note on alpha.'), 20000);
    expect(await floatingSideChats(app)).toEqual([alphaChat]);
    await app.screenshot('desk-folder-change-07-after-restart');
  });
});
