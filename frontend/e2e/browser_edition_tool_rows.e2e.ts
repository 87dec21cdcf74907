// The rows of a turn's tool calls in the browser edition, end to end in headless chromium on the page
// scripts/serve-web serves: a read and a search say what they did as the desktop window's rows do
// ("Inspected README.md", "Searched 1 query"), a project program the browser cannot run (the
// model is told so) is not shown as a command that ran and passed, and a read of a file that is not
// there, or of a path outside the folder, tells the model the desktop's words and shows a row that
// names what happened; and the rows read the same after a reload.
import { describe, expect, it } from 'vitest';

import { feedText, send, waitForSettledReply } from './harness/chatSteps';
import { startChromium, type Chromium } from './harness/chromium';
import { waitFor } from './harness/webdriver';
import { textReply, toolCallsReply, toolResultTold } from './harness/scriptedProvider';
import { grantedFolders, keepBrowserEditionSuite, openFolderChat } from './browser_edition_steps';

const suite = keepBrowserEditionSuite('tool-rows');

const FILES = { 'README.md': '# uris\n\nA URI merger.\n', 'uri.py': 'def merge(base, ref):\n    return base.rsplit("/", 1)[0] + "/" + ref\n' };

/** Every tool strip's text, its details opened first, once two looks in a row agree (and, when given, there are `count`). */
async function settledStrips(browser: Chromium, step: string, count?: number): Promise<string[]> {
  let last = '';
  return waitFor(`the tool rows ${step}`, async () => {
    await browser.session.execute(`for (const b of document.querySelectorAll('[data-testid=tool-strip] .tool-summary')) if (b.getAttribute('aria-expanded') === 'false') b.click();`);
    const texts = await browser.session.execute<string[]>(`return [...document.querySelectorAll('[data-testid=tool-strip]')].map((strip) => strip.innerText);`);
    const now = JSON.stringify(texts);
    const same = now === last;
    last = now;
    return texts.length > 0 && same && (count === undefined || texts.length === count) ? texts : null;
  }, 30000);
}

async function turnWith(prompt: string, calls: { id: string; name: string; args: Record<string, unknown> }[], reply: string): Promise<string> {
  const browser = (suite.browser = await startChromium('desktop'));
  await browser.session.navigate(`${suite.server.origin}/`);
  const folders = grantedFolders(browser);
  await folders.make('rows/uris', FILES);
  await openFolderChat(browser, suite.provider, folders, 'rows/uris');
  suite.provider.enqueue(toolCallsReply(calls, 'Looking.'));
  suite.provider.enqueue(textReply(reply));
  await send(browser, prompt);
  await waitForSettledReply(browser, reply, 60000);
  await browser.screenshot(`browser-edition-tool-rows-${calls[0].name}`);
  return feedText(browser);
}

describe('the tool rows of a browser-edition turn', () => {
  // Today both rows read "✓ Inspect"; marked to fail until they say what they did.
  it('name the file a read inspected and count the queries a search ran', { timeout: 120000 }, async () => {
    const shown = await turnWith(
      'Where is merge, and what does the README say?',
      [
        { id: 'call_find', name: 'workspace_query', args: { query: 'merge' } },
        { id: 'call_read', name: 'workspace_read_files', args: { paths: ['README.md'] } },
      ],
      'merge is in uri.py.',
    );
    expect(shown).toContain('Searched 1 query');
    expect(shown).toContain('Inspected README.md');
  });

  // Today the row shows a green "✓ Terminal python3 …" for the command that did not run; marked to
  // fail until the row tells it apart from a command that ran and passed.
  it('show a project program the browser cannot run as not run', { timeout: 120000 }, async () => {
    const shown = await turnWith('Run the tests', [{ id: 'call_tests', name: 'terminal_run', args: { command: 'python3 -m unittest', purpose: 'run the tests' } }], 'The tests cannot run here.');
    expect(toolResultTold(suite.provider, 'call_tests')).toContain('Browser terminal cannot run `python3`');
    expect(shown).toContain('python3 -m unittest');
    expect(shown).not.toMatch(/✓\s*Terminal python3/);
  });

  // A read of a missing file once showed "✓ Inspected nope.py", and a read outside the folder read as
  // a file of the folder that was not there; each now tells what happened, in the desktop's words.
  it('show a read that found no file, and one outside the folder, as no success, with the reason, also after a reload', { timeout: 180000 }, async () => {
    const browser = (suite.browser = await startChromium('desktop'));
    await browser.session.navigate(`${suite.server.origin}/`);
    const folders = grantedFolders(browser);
    await folders.make('rows/misses', FILES);
    await openFolderChat(browser, suite.provider, folders, 'rows/misses');
    const TURNS = [
      { ask: 'Read the missing module', call: { id: 'call_missing', name: 'workspace_read_files', args: { paths: ['nope.py'] } }, told: '/nope.py: no such file.', shown: 'nope.py: no such file.', passes: /✓\s*Inspected nope\.py/ },
      { ask: 'Read the file next door', call: { id: 'call_outside', name: 'workspace_read_files', args: { paths: ['../secret.txt'] } }, told: '/../secret.txt: Path cannot escape the workspace.', shown: '../secret.txt: Path cannot escape the workspace.', passes: /✓\s*Inspected/ },
    ];
    const turnTexts = (text: string) => TURNS.map(({ ask }, at) => text.slice(text.indexOf(ask), at + 1 < TURNS.length ? text.indexOf(TURNS[at + 1].ask) : undefined));
    for (const [index, { ask, call }] of TURNS.entries()) {
      suite.provider.enqueue(toolCallsReply([call], 'Trying.'));
      suite.provider.enqueue(textReply(`Answer ${index + 1}.`));
      await send(browser, ask);
      await waitForSettledReply(browser, `Answer ${index + 1}.`, 60000);
    }
    await browser.screenshot('browser-edition-tool-rows-misses-live');
    const check = (text: string, when: string) => {
      for (const [at, part] of turnTexts(text).entries()) {
        const { ask, shown, passes } = TURNS[at];
        expect(part, `${ask} ${when}`).toContain(shown);
        expect(part, `${ask} ${when}`).not.toMatch(passes);
      }
    };
    for (const { call, told } of TURNS) expect(toolResultTold(suite.provider, call.id)).toBe(told);
    check(await feedText(browser), 'live');

    await browser.session.refresh();
    await folders.open('rows/misses');
    await waitFor('the chat back', async () => (await feedText(suite.browser!)).includes('Answer 2.'), 30000);
    await browser.screenshot('browser-edition-tool-rows-misses-reloaded');
    check(await feedText(browser), 'after a reload');
  });

  it('read the same after a reload as they did live: a read of a file and one that is not there, a search and a command', { timeout: 180000 }, async () => {
    const browser = (suite.browser = await startChromium('desktop'));
    await browser.session.navigate(`${suite.server.origin}/`);
    const folders = grantedFolders(browser);
    await folders.make('rows/kept', FILES);
    await openFolderChat(browser, suite.provider, folders, 'rows/kept');
    suite.provider.enqueue(
      toolCallsReply(
        [
          { id: 'call_read_kept', name: 'workspace_read_files', args: { paths: ['README.md', 'docs/missing.md'] } },
          { id: 'call_find_kept', name: 'workspace_query', args: { query: 'merge' } },
        ],
        'Looking.',
      ),
    );
    suite.provider.enqueue(textReply('merge is in uri.py.'));
    await send(browser, 'Where is merge, and what do the docs say?');
    await waitForSettledReply(browser, 'merge is in uri.py.', 60000);
    suite.provider.enqueue(toolCallsReply([{ id: 'call_tests_kept', name: 'terminal_run', args: { command: 'python3 -m unittest', purpose: 'run the tests' } }], 'Running.'));
    suite.provider.enqueue(textReply('The tests cannot run here.'));
    await send(browser, 'Run the tests');
    await waitForSettledReply(browser, 'The tests cannot run here.', 60000);
    const live = await settledStrips(browser, 'live');
    expect(live.join('\n')).toContain('python3 -m unittest');
    await browser.screenshot('browser-edition-tool-rows-kept-live');

    await browser.session.refresh();
    await openFolderChat(browser, suite.provider, folders, 'rows/kept');
    await waitFor('the chat after the reload', async () => (await feedText(browser)).includes('The tests cannot run here.'), 30000);
    expect(await settledStrips(browser, 'after the reload', live.length)).toEqual(live);
    await browser.screenshot('browser-edition-tool-rows-kept-after-reload');
  });
});
