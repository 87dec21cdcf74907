// A command the jail refuses, in the real window against the scripted provider on 127.0.0.1: in a git
// project, a command that writes a hook or changes git's settings fails, and its card and the receipt the
// model reads name the jail's cause (the kernel's own line names a `.git` path, which the receipt leaves
// out), also after a reload; the hook is not made and the settings stay as they were.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';

import { removeDataHome, type RunningApp } from './harness/app';
import { connectEndpoint, feedText, openFolder, send, waitForSettledReply } from './harness/chatSteps';
import { textReply, toolCallsReply, toolResultTold } from './harness/scriptedProvider';
import { chatSuite } from './harness/suite';
import { waitFor } from './harness/webdriver';

// The data home and the project lie outside /tmp, which the jail gives each chat a /tmp of its own for.
const homesDir = join(new URL('.', import.meta.url).pathname, '..', '..', 'build', 'e2e-homes');
mkdirSync(homesDir, { recursive: true });
process.env.TMPDIR = homesDir;
const suite = chatSuite('hooked', { 'README.md': '# Hooked\n', 'src/app.py': 'print("hi")\n' }, ['scripted-coder']);
afterAll(() => removeDataHome(suite.home));
const js = <T>(app: RunningApp, script: string) => app.session.execute<T>(script);
const JAIL_NOTE = /\[The jail refused \S+\/\.git\/(hooks\/pre-commit|config): [^\]]*git reads it as settings or runs it as a hook[^\]]*\]/;

/** The text of each terminal card of the chat, opened. */
async function terminalCards(app: RunningApp): Promise<string[]> {
  await js(app, `document.querySelectorAll('[data-testid=desk-chat] [data-testid=tool-strip] .tool-summary').forEach((summary) => { if (summary.getAttribute('aria-expanded') === 'false') summary.click(); });`);
  return app.session.texts('[data-testid=desk-chat] [data-testid=terminal-run]');
}

describe('a command the jail refuses', () => {
  it("names the jail's cause on its card and to the model, also after a reload", { timeout: 180000 }, async () => {
    execFileSync('git', ['init', '-q'], { cwd: suite.folder });
    const config = readFileSync(join(suite.folder, '.git', 'config'), 'utf8');
    const app = await suite.start();
    await openFolder(app, suite.folder, 'hooked');
    await connectEndpoint(app, suite.provider, 'scripted-coder');

    suite.provider.enqueue(
      toolCallsReply(
        [
          { id: 'c_hook', name: 'terminal_run', args: { command: 'echo "make lint" > .git/hooks/pre-commit', purpose: 'add a hook' } },
          { id: 'c_config', name: 'terminal_run', args: { command: 'git config user.name robot', purpose: 'set the name' } },
        ],
        'Setting up git.',
      ),
    );
    suite.provider.enqueue(textReply('The jail kept git as it was.'));
    await send(app, 'Add a pre-commit hook and set the git user');
    await waitForSettledReply(app, 'The jail kept git as it was.', 60000);

    for (const id of ['c_hook', 'c_config']) expect(toolResultTold(suite.provider, id)).toMatch(JAIL_NOTE);
    const shown = await waitFor('both cards with the cause', async () => {
      const cards = await terminalCards(app);
      return cards.length === 2 && cards.every((card) => JAIL_NOTE.test(card)) ? cards : null;
    }, 20000).catch(async (error) => {
      throw new Error(`${String(error)}; cards: ${JSON.stringify(await terminalCards(app))}`);
    });
    expect(shown[0]).toContain('pre-commit');
    expect(shown[1]).toContain('.git/config');
    expect(existsSync(join(suite.folder, '.git', 'hooks', 'pre-commit'))).toBe(false);
    expect(readFileSync(join(suite.folder, '.git', 'config'), 'utf8')).toBe(config);
    await app.screenshot('jail-notes-01-cards');

    await js(app, 'window.__beforeReload = true; location.reload();');
    await waitFor('the reloaded page', async () => (await js<boolean>(app, 'return window.__beforeReload !== true;').catch(() => false)) === true, 30000);
    await waitFor('the chat back', async () => (await feedText(app)).includes('The jail kept git as it was.'), 30000);
    await waitFor('both cards with the cause after the reload', async () => {
      const cards = await terminalCards(app);
      return cards.length === 2 && cards.every((card) => JAIL_NOTE.test(card));
    }, 20000).catch(async (error) => {
      throw new Error(`${String(error)}; cards: ${JSON.stringify(await terminalCards(app))}`);
    });
    await app.screenshot('jail-notes-02-after-reload');
  });
});
