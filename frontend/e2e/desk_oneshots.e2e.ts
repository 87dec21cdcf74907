// Side chats opened by `quorvex oneshot` in the real app against the scripted provider on
// 127.0.0.1: they do not pile up over the window (a finished one goes to the rail when the next
// comes), and none floats over an approval that waits for the user, not even for a frame.
import { execFile } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

import { describe, expect, it } from 'vitest';

import { appBinary, type RunningApp } from './harness/app';
import { connectEndpoint, openOrFindFolder, send, waitForSettledReply } from './harness/chatSteps';
import { textReply, toolCallsReply } from './harness/scriptedProvider';
import { chatSuite } from './harness/suite';
import { waitFor } from './harness/webdriver';

const MAIN = 'export const berths = 4;\n';
const suite = chatSuite('marina', { 'README.md': '# Marina\n', 'src/main.ts': MAIN }, ['scripted-coder']);

const js = <T>(app: RunningApp, script: string, ...args: unknown[]) => app.session.execute<T>(script, ...args);
const floating = (app: RunningApp) => js<string[]>(app, `return [...document.querySelectorAll('[data-testid=side-chat-float]')].map((p) => p.dataset.roomId);`);
const railTabs = (app: RunningApp) => js<string[]>(app, `return [...document.querySelectorAll('.dock-tab')].map((t) => t.dataset.roomId);`);
const minimizedTab = (app: RunningApp, id: string) =>
  js<string>(app, `return document.querySelector('.dock-tab[data-room-id="' + arguments[0] + '"]')?.dataset.minimized ?? '';`, id);

/** Runs `quorvex oneshot` against the running app, as a person in a terminal would; its printed answer. */
function oneshot(prompt: string): Promise<string> {
  return new Promise((resolve, reject) => {
    execFile(appBinary, ['oneshot', '-f', suite.folder, prompt], { env: { ...process.env, ...suite.home.env }, timeout: 120000 }, (error, stdout, stderr) =>
      error ? reject(new Error(`oneshot failed: ${error.message}\n${stdout}\n${stderr}`)) : resolve(stdout),
    );
  });
}

describe('side chats of the command line', () => {
  it('do not pile up, and never float over a waiting approval', { timeout: 240000 }, async () => {
    const { provider } = suite;
    const app = await suite.start();
    await openOrFindFolder(app, suite.folder, 'marina');
    const seen = await waitFor('the composer or the start view', async () =>
      (await app.session.findAll('[data-testid=desk-chat] [data-testid=composer-input]')).length ? 'composer' : (await app.session.findByText('button', 'Use a custom model endpoint (beta)')) ? 'start' : null,
    20000);
    if (seen === 'start') await connectEndpoint(app, provider, 'scripted-coder');

    // Three in a row: each shows floating while it is the newest; the finished ones go to the rail.
    const opened: string[] = [];
    for (const round of [1, 2, 3]) {
      const before = await railTabs(app);
      provider.enqueue(textReply(`Berth count ${round}: four.`));
      expect(await oneshot(`Count the berths (${round})`)).toContain(`Berth count ${round}: four.`);
      const room = await waitFor(`the side chat of oneshot ${round}`, async () => (await railTabs(app)).find((id) => !before.includes(id)) ?? null, 20000);
      opened.push(room);
      await waitFor(`only the newest floating (${round})`, async () => JSON.stringify(await floating(app)) === JSON.stringify([room]) ? true : null, 20000);
      for (const earlier of opened.slice(0, -1)) {
        expect(await minimizedTab(app, earlier)).toBe('true');
      }
    }
    await app.screenshot('desk-oneshots-01-no-pile');

    // An approval waits in the desk chat: the next oneshot's chat waits docked, the approval in view.
    provider.enqueue(toolCallsReply([{ id: 'call_read', name: 'workspace_read_files', args: { paths: ['src/main.ts'] } }], 'Let me look.'));
    provider.enqueue(toolCallsReply([{ id: 'call_edit', name: 'files_make_edits', args: { edits: [{ path: 'src/main.ts', exact_text_to_replace: 'berths = 4', replacement_text: 'berths = 5' }] } }]));
    provider.enqueue(textReply('Five berths now.'));
    await send(app, 'Add a berth');
    await waitFor('the approval bar', () => app.session.findByText('[data-testid=desk-chat] [data-testid=approval-row] button', 'Approve'), 60000);
    const before = await railTabs(app);
    // Every side chat that floats from now on, however briefly, as the window draws it.
    await js(
      app,
      `window.__floated = new Set();
       const note = () => document.querySelectorAll('[data-testid=side-chat-float]').forEach((p) => window.__floated.add(p.dataset.roomId));
       new MutationObserver(note).observe(document.body, { childList: true, subtree: true, attributes: true });
       note();`,
    );
    // Its turn runs while the desk's waits, so it is answered by what it asks, not by its place in the queue.
    provider.setChooser((request) =>
      request.turn && JSON.stringify(request.body).includes('Count the berths (4)') ? { role: 'oneshot', answer: textReply('Berth count 4: four.') } : undefined,
    );
    expect(await oneshot('Count the berths (4)')).toContain('Berth count 4: four.');
    // It comes docked, also when the seated list read for its seat answers before its opening is told,
    // and never floats over the approval, not even for a frame.
    const fourth = await waitFor(
      'the side chat of oneshot 4, docked',
      async () => {
        const id = (await railTabs(app)).find((tab) => !before.includes(tab));
        return id && (await minimizedTab(app, id)) === 'true' ? id : null;
      },
      20000,
    );
    expect(await floating(app)).not.toContain(fourth);
    expect(await js<string[]>(app, 'return [...window.__floated];')).not.toContain(fourth);
    const onTop = await js<string>(
      app,
      `const row = document.querySelector('[data-testid=desk-chat] [data-testid=approval-row]').getBoundingClientRect();
       const hit = document.elementFromPoint(row.left + row.width / 2, row.top + row.height / 2);
       return hit?.closest('[data-testid=approval-row]') ? 'approval' : hit?.closest('[data-testid=side-chat-float]') ? 'side chat' : String(hit?.className);`,
    );
    expect(onTop).toBe('approval');
    await app.screenshot('desk-oneshots-02-approval-in-view');
    await app.session.click((await app.session.findByText('[data-testid=desk-chat] [data-testid=approval-row] button', 'Approve'))!);
    await waitForSettledReply(app, 'Five berths now.');
    expect(readFileSync(join(suite.folder, 'src/main.ts'), 'utf8')).toBe(MAIN.replace('berths = 4', 'berths = 5'));
  });
});
