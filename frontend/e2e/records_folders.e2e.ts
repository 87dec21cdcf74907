// The change record of the agent's new files and of a file the user renamed,
// as a user reviews it over a reload and a restart: undoing the agent's new
// file removes the folders its change made (once nothing is left in them) and
// never a folder the user had before; an undo of the agent's edit to a file
// the user renamed since marks the chat's edit card undone.
import { existsSync, mkdirSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';

import { describe, expect, it } from 'vitest';

import type { RunningApp } from './harness/app';
import { send, waitForSettledReply } from './harness/chatSteps';
import { textReply } from './harness/scriptedProvider';
import { RECORDS_MODEL as MODEL, calls, chipText, clickUndo, editLabels, js, listedPaths, openChangelog, reload, restart, settleApproving, startChat } from './harness/recordSteps';
import { chatSuite } from './harness/suite';
import { waitFor } from './harness/webdriver';

/** Renames a file from the tree's context menu, as a user does. */
async function renameInTree(app: RunningApp, from: string, to: string) {
  const filesTab = await app.session.findByText('.tab', 'Files');
  if (filesTab) await app.session.click(filesTab);
  await waitFor(`${from} in the tree`, () => app.session.find(`[role=treeitem][data-path="${from}"]`), 20000);
  await js(
    app,
    `const row = document.querySelector('[role=treeitem][data-path="${from}"]');
     const box = row.getBoundingClientRect();
     row.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: box.left + 10, clientY: box.top + 5 }));`,
  );
  await app.session.click(await waitFor('the rename item', () => app.session.findByText('.context-menu-item', 'Rename')));
  const input = await waitFor('the name field', () => app.session.find('input.tree-rename'));
  await js(app, `document.querySelector('input.tree-rename').select();`);
  await app.session.type(input, `${to}\uE007`);
}

describe('the agent\'s new files in new folders', () => {
  const suite = chatSuite('shelves', { 'index.md': '# Shelves\n' }, [MODEL]);
  const at = (...parts: string[]) => join(suite.folder, ...parts);

  it('are undone with the folders their changes made, never a folder the user had, live, after a reload and after a restart', { timeout: 300000 }, async () => {
    // An empty folder of the user's own, made before the agent writes into it.
    mkdirSync(at('drafts'), { recursive: true });
    let app = await startChat(suite, 'shelves');
    suite.provider.enqueue(
      calls([
        { id: 'new_idea', name: 'files_create_new', args: { path: 'drafts/ideas/first.md', content: '# First idea\n' } },
        { id: 'new_today', name: 'files_create_new', args: { path: 'notes/daily/today.md', content: '# Today\n' } },
        { id: 'new_more', name: 'files_create_new', args: { path: 'notes/daily/more.md', content: '# More\n' } },
      ]),
    );
    suite.provider.enqueue(textReply('Shelves filled.'));
    await send(app, 'Fill the shelves');
    await settleApproving(app, 'Shelves filled.');
    expect(existsSync(at('drafts', 'ideas', 'first.md'))).toBe(true);
    expect(readdirSync(at('notes', 'daily')).sort()).toEqual(['more.md', 'today.md']);
    await waitFor('the new files in the changes chip', async () => (await chipText(app)).startsWith('3 Changed'), 20000);

    // The agent's change made drafts/ideas; drafts was the user's and stays, empty as it was.
    await clickUndo(app, '/drafts/ideas/first.md');
    await waitFor('the idea and its folder gone', async () => !existsSync(at('drafts', 'ideas')), 15000);
    expect(existsSync(at('drafts'))).toBe(true);
    expect(readdirSync(at('drafts'))).toEqual([]);
    await app.screenshot('records-folders-01-user-folder-kept');

    // After a reload: the folders the first note's change made still hold the other note, so they stay.
    await reload(app, 'Shelves filled.');
    await openChangelog(app);
    await waitFor('both notes in the changelog after the reload', async () => (await listedPaths(app)).sort().join(',') === '/notes/daily/more.md,/notes/daily/today.md', 30000);
    await clickUndo(app, '/notes/daily/today.md');
    await waitFor('the first note gone', async () => !existsSync(at('notes', 'daily', 'today.md')), 15000);
    expect(readdirSync(at('notes', 'daily'))).toEqual(['more.md']);

    // After a restart, undoing the last note takes the folders the agent made for the notes with it.
    app = await restart(suite, app, 'shelves', 'Shelves filled.');
    await openChangelog(app);
    await waitFor('the last note in the changelog after the restart', async () => (await listedPaths(app)).join(',') === '/notes/daily/more.md', 30000);
    await clickUndo(app, '/notes/daily/more.md');
    await waitFor('the notes\' folders gone', async () => !existsSync(at('notes')), 15000);
    expect(readdirSync(at('drafts'))).toEqual([]);
    expect(readFileSync(at('index.md'), 'utf8')).toBe('# Shelves\n');
    await waitFor('no changes left', async () => (await chipText(app)) === '', 15000);
    await app.screenshot('records-folders-02-notes-folders-gone');
  });
});

describe('the agent\'s edit of a file the user renamed in the tree', () => {
  const LETTER = 'Dear Ann,\nsee you soon.\n';
  const EDITED = 'Dear Anna,\nsee you soon.\n';
  const suite = chatSuite('letters', { 'letter.md': LETTER }, [MODEL]);
  const at = (name: string) => join(suite.folder, name);

  it('is undone from the record after a restart, and its card says undone, live, after a reload and after a restart', { timeout: 300000 }, async () => {
    let app = await startChat(suite, 'letters');
    suite.provider.enqueue(calls([{ id: 'read_letter', name: 'workspace_read_files', args: { paths: ['letter.md'] } }]));
    suite.provider.enqueue(
      calls([{ id: 'edit_letter', name: 'files_make_edits', args: { edits: [{ path: 'letter.md', exact_text_to_replace: 'Dear Ann,', replacement_text: 'Dear Anna,' }] } }]),
    );
    suite.provider.enqueue(textReply('Name fixed.'));
    await send(app, 'Fix the name');
    await app.session.click(await waitFor('the approval bar', () => app.session.findByText('[data-testid=approval-row] button', 'Approve'), 30000));
    await waitForSettledReply(app, 'Name fixed.', 60000);
    expect(readFileSync(at('letter.md'), 'utf8')).toBe(EDITED);
    await waitFor('the edit in the changes chip', async () => (await chipText(app)).startsWith('1 Changed'), 15000);

    await renameInTree(app, '/letter.md', 'final.md');
    await waitFor('the file renamed on disk', async () => existsSync(at('final.md')) && !existsSync(at('letter.md')), 15000);
    await openChangelog(app);
    await waitFor('the new name in the changelog', async () => (await listedPaths(app)).join(',') === '/final.md', 20000);

    app = await restart(suite, app, 'letters', 'Name fixed.');
    await openChangelog(app);
    await waitFor('the new name in the changelog after the restart', async () => (await listedPaths(app)).join(',') === '/final.md', 30000);
    expect((await editLabels(app)).at(-1)).toBe('Applied 1 change across 1 file');

    await clickUndo(app, '/final.md');
    await waitFor('the edit undone on disk', async () => readFileSync(at('final.md'), 'utf8') === LETTER, 15000);
    await waitFor('the card undone', async () => (await editLabels(app)).at(-1) === 'Applied 1 change across 1 file · undone', 15000);
    await waitFor('no changes left', async () => (await chipText(app)) === '', 15000);
    await app.screenshot('records-folders-03-renamed-edit-undone');

    await reload(app, 'Name fixed.');
    await waitFor('the card undone after the reload', async () => (await editLabels(app)).at(-1) === 'Applied 1 change across 1 file · undone', 20000);

    app = await restart(suite, app, 'letters', 'Name fixed.');
    await waitFor('the card undone after the restart', async () => (await editLabels(app)).at(-1) === 'Applied 1 change across 1 file · undone', 20000);
    expect(await chipText(app)).toBe('');
    expect(readFileSync(at('final.md'), 'utf8')).toBe(LETTER);
    await app.screenshot('records-folders-04-renamed-edit-card-after-restart');
  });
});
