// The rows of a chat's read, search and terminal calls in the real window against the scripted provider
// on 127.0.0.1 read the same after a reload and after a restart as they did live: a read that found one
// file and missed another, a search with the files it found, and a command with its output, over two
// turns, each row's summary and its opened details compared whole.
import { describe, expect, it } from 'vitest';

import type { RunningApp } from './harness/app';
import { feedText, folderBack, readyToChat, send, waitForSettledReply } from './harness/chatSteps';
import { textReply, toolCallsReply } from './harness/scriptedProvider';
import { chatSuite } from './harness/suite';
import { waitFor } from './harness/webdriver';

const suite = chatSuite(
  'harbor',
  { 'README.md': '# Harbor\n', 'src/tides.ts': 'export const tideTable = [1, 2, 3];\n' },
  ['scripted-coder'],
);

const js = <T>(app: RunningApp, script: string) => app.session.execute<T>(script);

/** Every tool strip's text, its details opened first. */
async function stripTexts(app: RunningApp): Promise<string[]> {
  await js(app, `for (const b of document.querySelectorAll('[data-testid=tool-strip] .tool-summary')) if (b.getAttribute('aria-expanded') === 'false') b.click();`);
  return js<string[]>(app, `return [...document.querySelectorAll('[data-testid=tool-strip]')].map((strip) => strip.innerText);`);
}

/** The strips once there are `count` of them and two looks in a row agree. */
async function settledStrips(app: RunningApp, count: number, step: string): Promise<string[]> {
  let last = '';
  return waitFor(`${count} tool rows ${step}`, async () => {
    const texts = await stripTexts(app);
    const now = JSON.stringify(texts);
    const same = now === last;
    last = now;
    return texts.length === count && same ? texts : null;
  }, 30000);
}

describe('the rows of read, search and terminal calls', () => {
  it('read the same after a reload and after a restart as they did live', { timeout: 240000 }, async () => {
    const { provider } = suite;
    let app = await suite.start();
    await readyToChat(app, provider, suite.folder, 'harbor');
    provider.enqueue(
      toolCallsReply(
        [
          { id: 'call_read', name: 'workspace_read_files', args: { paths: ['README.md', 'docs/missing.md'] } },
          { id: 'call_find', name: 'workspace_query', args: { query: 'tideTable' } },
        ],
        'Reading and looking.',
      ),
    );
    provider.enqueue(textReply('The tide table is in src/tides.ts.'));
    await send(app, 'Where is the tide table, and what do the docs say?');
    await waitForSettledReply(app, 'The tide table is in src/tides.ts.', 60000);
    provider.enqueue(toolCallsReply([{ id: 'call_echo', name: 'terminal_run', args: { command: 'echo high water', purpose: 'say the tide' } }], 'Saying it.'));
    provider.enqueue(textReply('It said high water.'));
    await send(app, 'Say the tide');
    await waitForSettledReply(app, 'It said high water.', 60000);

    const live = await settledStrips(app, 2, 'live');
    await app.screenshot('tool-rows-reload-01-live');
    expect(live.join('\n')).toContain('high water');

    await js(app, 'window.__beforeReload = true; location.reload();');
    await waitFor('the reloaded page', async () => (await js<boolean>(app, 'return window.__beforeReload !== true;').catch(() => false)) === true, 30000);
    await waitFor('the chat back', async () => (await feedText(app)).includes('It said high water.'), 30000);
    expect(await settledStrips(app, 2, 'after the reload')).toEqual(live);
    await app.screenshot('tool-rows-reload-02-after-reload');

    await app.stop();
    app = await suite.start();
    await folderBack(app, 'harbor');
    await waitFor('the chat after the restart', async () => (await feedText(app)).includes('It said high water.'), 30000);
    expect(await settledStrips(app, 2, 'after the restart')).toEqual(live);
    await app.screenshot('tool-rows-reload-03-after-restart');
  });
});
