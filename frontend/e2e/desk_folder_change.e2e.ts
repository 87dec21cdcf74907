// "Change" of the desk's folder while a turn waits for an approval, in the real app against the
// scripted provider on 127.0.0.1: the turn stays with its chat and folder (docked in the rail), its
// approval writes into that folder even while the other is open, and never into the other.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

import { describe, expect, it } from 'vitest';

import { makeFolder, type RunningApp } from './harness/app';
import { connectEndpoint, feedText, openOrFindFolder, send } from './harness/chatSteps';
import { clickCss } from './harness/roduzazedSteps';
import { textReply, toolCallsReply } from './harness/scriptedProvider';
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
});
