// An edit call of which one edit applies and one does not (its exact text is not in the file), in the
// real window against the scripted provider on 127.0.0.1: the file that changed is changed, the other
// is left as it was, the model is told which failed, and the edit's row says that one change of two
// was made and names the failure, live, after a reload, beside a later edit and after a restart.
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';

import type { RunningApp } from './harness/app';
import { feedText, folderBack, readyToChat, send, waitForSettledReply } from './harness/chatSteps';
import { textReply, toolCallsReply, toolResultTold } from './harness/scriptedProvider';
import { chatSuite } from './harness/suite';
import { waitFor } from './harness/webdriver';

const TEST = 'from uri import merge\nassert merge("/a/b", "c") == "/c"\n';
const README = '# uris\n\nA URI merger.\n';
const suite = chatSuite('uris', { 'test_merge.py': TEST, 'README.md': README }, ['scripted-coder']);

const js = <T>(app: RunningApp, script: string) => app.session.execute<T>(script);
const editRow = (app: RunningApp) =>
  js<{ outcome: string; text: string } | null>(
    app,
    `const row = [...document.querySelectorAll('[data-testid=thread-feed] [data-testid=mutation-row]')].at(-1);
     return row ? { outcome: row.dataset.outcome ?? '', text: row.innerText } : null;`,
  );

/** The turn of the edit call applied in part, approved, up to its settled reply; the files and the model's answer checked. */
async function editInPart(tag: string): Promise<RunningApp> {
  const { provider } = suite;
  // Each case starts from the files as they were.
  writeFileSync(join(suite.folder, 'test_merge.py'), TEST);
  writeFileSync(join(suite.folder, 'README.md'), README);
  const app = await suite.start();
  await readyToChat(app, provider, suite.folder, 'uris');
  provider.enqueue(toolCallsReply([{ id: `call_read_${tag}`, name: 'workspace_read_files', args: { paths: ['test_merge.py', 'README.md'] } }], 'Reading both.'));
  provider.enqueue(
    toolCallsReply([
      {
        id: `call_edits_${tag}`,
        name: 'files_make_edits',
        args: {
          edits: [
            { path: 'test_merge.py', exact_text_to_replace: '== "/c"', replacement_text: '== "/a/c"' },
            { path: 'README.md', exact_text_to_replace: 'A URI joiner.', replacement_text: 'A URI merger (RFC 3986).' },
          ],
        },
      },
    ]),
  );
  provider.enqueue(textReply('The test is fixed; the README line was not found.'));
  await send(app, 'Fix the expected value and note it in the README');
  await app.session.click(await waitFor('the approval', () => app.session.findByText('[data-testid=approval-row] button', 'Approve'), 60000));
  await waitForSettledReply(app, 'the README line was not found.', 60000);
  expect(readFileSync(join(suite.folder, 'test_merge.py'), 'utf8')).toBe(TEST.replace('== "/c"', '== "/a/c"'));
  expect(readFileSync(join(suite.folder, 'README.md'), 'utf8')).toBe(README);
  expect(toolResultTold(provider, `call_edits_${tag}`)).toContain('exact_text_to_replace was not found in /README.md.');
  return app;
}

const editRows = (app: RunningApp) =>
  js<string[]>(app, `return [...document.querySelectorAll('[data-testid=thread-feed] [data-testid=mutation-row]')].map((row) => row.innerText);`);

/**
 * The row of the edit applied in part still tells its part and names its failure; the row of the later edit (the
 * last) tells its one change, and no failure.
 */
async function shownBoth(app: RunningApp, step: string): Promise<void> {
  const rows = await waitFor(`both edit rows ${step}`, async () => {
    const found = await editRows(app);
    return found.length >= 2 && found.at(-1)!.includes('Applied 1 change') ? found.slice(-2) : null;
  }, 20000);
  await app.screenshot(`edit-partial-${step}`);
  expect(rows[0], step).toContain('Applied 1 of 2 changes across 2 files');
  expect(rows[0], step).toContain('exact_text_to_replace was not found in /README.md.');
  expect(rows[1], step).toContain('Applied 1 change across 1 file');
  expect(rows[1], step).not.toContain('was not found');
}

/** The edit row says one change of two was made and names the failure. */
async function shownInPart(app: RunningApp, step: string): Promise<void> {
  const row = await waitFor(`the edit row ${step}`, () => editRow(app), 20000);
  await app.screenshot(`edit-partial-${step}`);
  expect(row.text, step).not.toContain('Applied 2 changes');
  expect(row.text, step).toContain('Applied 1 of 2 changes across 2 files');
  expect(row.text, step).toContain('exact_text_to_replace was not found in /README.md.');
}

describe('an edit call that applies in part', () => {
  it('says which change was made and which failed while the chat is open', { timeout: 180000 }, async () => {
    await shownInPart(await editInPart('live'), '01-live');
  });

  // The chat's store keeps the call's flight and its failures with the finished call: the reloaded row is the
  // live row, after a later turn with an edit of its own and after a restart too.
  it('says the same after a reload, a later turn and a restart', { timeout: 240000 }, async () => {
    const { provider } = suite;
    let app = await editInPart('reload');
    await js(app, 'window.__beforeReload = true; location.reload();');
    await waitFor('the reloaded page', async () => (await js<boolean>(app, 'return window.__beforeReload !== true;').catch(() => false)) === true, 30000);
    await waitFor('the chat back', async () => (await feedText(app)).includes('the README line was not found.'), 30000);
    await shownInPart(app, '02-after-reload');

    // A later turn whose edit applies whole: its row says so, and the row before still tells its part.
    provider.enqueue(toolCallsReply([{ id: 'call_read_again_reload', name: 'workspace_read_files', args: { paths: ['README.md'] } }], 'Reading it again.'));
    provider.enqueue(
      toolCallsReply([
        {
          id: 'call_readme_reload',
          name: 'files_make_edits',
          args: { edits: [{ path: 'README.md', exact_text_to_replace: 'A URI merger.', replacement_text: 'A URI merger (RFC 3986).' }] },
        },
      ]),
    );
    provider.enqueue(textReply('The README says so now.'));
    await send(app, 'Now note it in the README');
    await app.session.click(await waitFor('the second approval', () => app.session.findByText('[data-testid=approval-row] button', 'Approve'), 60000));
    await waitForSettledReply(app, 'The README says so now.', 60000);
    expect(readFileSync(join(suite.folder, 'README.md'), 'utf8')).toBe(README.replace('A URI merger.', 'A URI merger (RFC 3986).'));
    await shownBoth(app, '03-later-turn');

    await app.stop();
    app = await suite.start();
    await folderBack(app, 'uris');
    await waitFor('the chat after the restart', async () => (await feedText(app)).includes('The README says so now.'), 30000);
    await shownBoth(app, '04-after-restart');
  });
});
