// The change record of the agent's edits as a user reviews it over several
// turns, reloads and restarts: every change stays until it is reviewed or
// undone, an undo never takes an edit the user made since, a row shows the
// change's diff, and the chat's edit cards tell whether an edit was undone.
import { existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { describe, expect, it } from 'vitest';

import type { RunningApp } from './harness/app';
import { send, waitForSettledReply } from './harness/chatSteps';
import { textReply } from './harness/scriptedProvider';
import { RECORDS_MODEL as MODEL, calls, chipText, clickUndo, editLabels, js, listedPaths, openChangelog, reload, restart, settleApproving, startChat } from './harness/recordSteps';
import { chatSuite, type ChatSuite } from './harness/suite';
import { waitFor } from './harness/webdriver';

const notice = (app: RunningApp) => js<string>(app, `return document.querySelector('.changes-panel .changes-notice')?.textContent ?? '';`);

/** One turn in which the agent reads the file and makes one edit, approved by the user. */
async function approvedEdit(app: RunningApp, suite: ChatSuite, turn: string, file: string, from: string, to: string, reply: string) {
  suite.provider.enqueue(calls([{ id: `read_${turn}`, name: 'workspace_read_files', args: { paths: [file] } }]));
  suite.provider.enqueue(calls([{ id: `edit_${turn}`, name: 'files_make_edits', args: { edits: [{ path: file, exact_text_to_replace: from, replacement_text: to }] } }]));
  suite.provider.enqueue(textReply(reply));
  await send(app, turn);
  await app.session.click(await waitFor('the approval bar', () => app.session.findByText('[data-testid=approval-row] button', 'Approve'), 30000));
  await waitForSettledReply(app, reply, 60000);
}

/** The diff shown in the file area: its line kinds and texts. */
const shownDiff = (app: RunningApp) =>
  js<string>(app, `return document.querySelector('[data-testid=diff-view]')?.innerText ?? '';`);

describe('two approved edits to one file', () => {
  const CALC = 'def total(xs):\n    return 0\n';
  const FIRST = 'def total(xs):\n    return sum(xs)\n';
  const SECOND = 'def total(xs):\n    return sum(xs) or 0\n';
  const suite = chatSuite('calc', { 'calc.py': CALC }, [MODEL]);
  const onDisk = () => readFileSync(join(suite.folder, 'calc.py'), 'utf8');

  it('keep the first edit in the changelog after the second is undone, over a reload and a restart, and the cards say which was undone', { timeout: 240000 }, async () => {
    let app = await startChat(suite, 'calc');
    await approvedEdit(app, suite, 'Sum the numbers', 'calc.py', 'return 0', 'return sum(xs)', 'It sums now.');
    await approvedEdit(app, suite, 'Keep zero for no numbers', 'calc.py', 'return sum(xs)', 'return sum(xs) or 0', 'Zero stays.');
    expect(onDisk()).toBe(SECOND);

    await clickUndo(app, '/calc.py');
    await waitFor('the second edit undone on disk', async () => onDisk() === FIRST, 15000);
    await waitFor('the second card undone', async () => (await editLabels(app)).at(-1)?.endsWith('· undone'), 15000);

    await reload(app, 'Zero stays.');
    await openChangelog(app);
    await waitFor('the file still in the changelog after the reload', async () => (await listedPaths(app)).includes('/calc.py'), 20000);
    await app.screenshot('records-01-first-edit-kept-after-reload');

    app = await restart(suite, app, 'calc', 'Zero stays.');
    await openChangelog(app);
    await waitFor('the file still in the changelog after the restart', async () => (await listedPaths(app)).includes('/calc.py'), 30000);
    await waitFor('the cards after the restart', async () => {
      const labels = await editLabels(app);
      return labels.length === 2 && !labels[0].endsWith('· undone') && labels[1].endsWith('· undone');
    }, 20000);
    await app.screenshot('records-02-first-edit-kept-after-restart');

    await clickUndo(app, '/calc.py');
    await waitFor('the first edit undone on disk', async () => onDisk() === CALC, 15000);
    await waitFor('no changes left', async () => (await chipText(app)) === '', 15000);
    await waitFor('both cards undone', async () => (await editLabels(app)).every((label) => label.endsWith('· undone')), 15000);
    await app.screenshot('records-03-both-edits-undone');
  });
});

describe('an edit the user made after the agent\'s', () => {
  const NOTES = 'alpha\nbeta\n';
  const AGENT = 'alpha\nBETA\n';
  const MINE = 'alpha\nBETA\nmy own line\n';
  const suite = chatSuite('drafts', { 'notes.txt': NOTES }, [MODEL]);
  const onDisk = () => readFileSync(join(suite.folder, 'notes.txt'), 'utf8');

  it('is never undone or reverted over, and the changelog says why, also after a restart', { timeout: 240000 }, async () => {
    let app = await startChat(suite, 'drafts');
    await approvedEdit(app, suite, 'Shout beta', 'notes.txt', 'beta', 'BETA', 'Beta shouts.');
    expect(onDisk()).toBe(AGENT);
    writeFileSync(join(suite.folder, 'notes.txt'), MINE);

    await clickUndo(app, '/notes.txt');
    await waitFor('the refusal', async () => (await notice(app)).includes('/notes.txt was edited after the change'), 15000);
    expect(onDisk()).toBe(MINE);
    await app.screenshot('records-04-undo-refused-over-my-line');

    await app.session.click(await app.session.find('.changes-panel button[title^="Revert every listed file change"]'));
    await waitFor('the revert refused', async () => (await notice(app)).startsWith('Not reverted: /notes.txt'), 15000);
    expect(onDisk()).toBe(MINE);
    expect((await editLabels(app)).at(-1)).toBe('Applied 1 change across 1 file');

    app = await restart(suite, app, 'drafts', 'Beta shouts.');
    await clickUndo(app, '/notes.txt');
    await waitFor('the refusal after the restart', async () => (await notice(app)).includes('/notes.txt was edited after the change'), 15000);
    expect(onDisk()).toBe(MINE);
    await app.screenshot('records-05-undo-refused-after-restart');
  });
});

describe('revert of the agent\'s edit', () => {
  const PLAN = 'step one\n';
  const suite = chatSuite('plans', { 'plan.md': PLAN }, [MODEL]);
  const onDisk = () => readFileSync(join(suite.folder, 'plan.md'), 'utf8');

  it('restores the file, and the edit card says undone, live and after a restart', { timeout: 180000 }, async () => {
    let app = await startChat(suite, 'plans');
    await approvedEdit(app, suite, 'Add a second step', 'plan.md', 'step one\n', 'step one\nstep two\n', 'Two steps.');
    await waitFor('the applied card', async () => (await editLabels(app)).at(-1) === 'Applied 1 change across 1 file', 15000);
    await openChangelog(app);
    await app.session.click(await app.session.find('.changes-panel button[title^="Revert every listed file change"]'));
    await waitFor('the file reverted', async () => onDisk() === PLAN, 15000);
    await waitFor('the card undone', async () => (await editLabels(app)).at(-1) === 'Applied 1 change across 1 file · undone', 15000);
    await app.screenshot('records-06-revert-card-undone');

    app = await restart(suite, app, 'plans', 'Two steps.');
    await waitFor('the card undone after the restart', async () => (await editLabels(app)).at(-1) === 'Applied 1 change across 1 file · undone', 20000);
    expect(await chipText(app)).toBe('');
    expect(existsSync(join(suite.folder, 'plan.md'))).toBe(true);
    await app.screenshot('records-07-revert-card-after-restart');
  });
});

describe('the changelog of a file and of a new folder', () => {
  const APP = 'def main():\n    print("hi")\n';
  const suite = chatSuite('garden', { 'app.py': APP, 'kept/.gitkeep': '' }, [MODEL]);
  const at = (...parts: string[]) => join(suite.folder, ...parts);

  it('shows each change\'s own diff from its row, and a revert removes the folders the agent made that are left empty', { timeout: 240000 }, async () => {
    const app = await startChat(suite, 'garden');
    await approvedEdit(app, suite, 'Greet the world', 'app.py', 'print("hi")', 'print("hello")', 'It greets.');
    await approvedEdit(app, suite, 'Greet loudly', 'app.py', 'print("hello")', 'print("HELLO")', 'Loud now.');
    suite.provider.enqueue(
      calls([
        { id: 'new_intro', name: 'files_create_new', args: { path: 'docs/guide/intro.md', content: '# Intro\n' } },
        { id: 'new_kept', name: 'files_create_new', args: { path: 'kept/notes.md', content: '# Kept\n' } },
      ]),
    );
    suite.provider.enqueue(textReply('Docs started.'));
    await send(app, 'Start the docs');
    await settleApproving(app, 'Docs started.');
    expect(existsSync(at('docs', 'guide', 'intro.md'))).toBe(true);
    // A folder the user made in the agent's new folder is the user's: it must stay.
    mkdirSync(at('docs', 'mine'));

    // The rows of app.py's changes, newest first; the diff opens over the tree, so the tree comes back first.
    const rows = async () => {
      const filesTab = await app.session.findByText('.tab', 'Files');
      if (filesTab) await app.session.click(filesTab);
      await openChangelog(app);
      return waitFor('the rows of app.py', async () => {
        const expand = await app.session.find('.changes-panel li[data-path="/app.py"] button[title="Show file changes"]').catch(() => null);
        if (expand) await app.session.click(expand);
        const ops = await app.session.findAll('.changes-panel li[data-path="/app.py"] .changes-op');
        return ops.length === 2 ? ops : null;
      });
    };
    // The older row is the first edit alone: "hi" to "hello".
    await app.session.click((await rows())[1]);
    await waitFor('the first change\'s diff', async () => {
      const diff = await shownDiff(app);
      return diff.includes('print("hi")') && diff.includes('print("hello")') && !diff.includes('HELLO');
    }, 15000);
    await app.screenshot('records-08-first-change-diff');
    await app.session.click((await rows())[0]);
    await waitFor('the second change\'s diff', async () => {
      const diff = await shownDiff(app);
      return diff.includes('print("hello")') && diff.includes('print("HELLO")') && !diff.includes('print("hi")');
    }, 15000);
    await app.screenshot('records-09-second-change-diff');

    await rows();
    await app.session.click(await app.session.find('.changes-panel button[title^="Revert every listed file change"]'));
    await waitFor('the revert on disk', async () => readFileSync(at('app.py'), 'utf8') === APP && !existsSync(at('docs', 'guide')) && !existsSync(at('kept', 'notes.md')), 15000);
    expect(readdirSync(at('kept'))).toEqual(['.gitkeep']);
    expect(readdirSync(at('docs'))).toEqual(['mine']);
    await waitFor('no changes left', async () => (await chipText(app)) === '', 15000);
    await app.screenshot('records-10-reverted-without-empty-folders');
  });
});

describe('a file the agent created and the user renamed in the tree', () => {
  const DRAFT = '# Draft\n\nThe first words.\n';
  const suite = chatSuite('essays', { 'index.md': '# Essays\n' }, [MODEL]);
  const at = (name: string) => join(suite.folder, name);

  it('stays in the changelog under its new name after a restart, and its undo removes it', { timeout: 240000 }, async () => {
    let app = await startChat(suite, 'essays');
    suite.provider.enqueue(calls([{ id: 'new_draft', name: 'files_create_new', args: { path: 'draft.md', content: DRAFT } }]));
    suite.provider.enqueue(textReply('Draft written.'));
    await send(app, 'Write a draft');
    await settleApproving(app, 'Draft written.');
    expect(readFileSync(at('draft.md'), 'utf8')).toBe(DRAFT);
    await waitFor('the new file in the changes chip', async () => (await chipText(app)).startsWith('1 Changed'), 15000);

    const filesTab = await app.session.findByText('.tab', 'Files');
    if (filesTab) await app.session.click(filesTab);
    await waitFor('the draft in the tree', () => app.session.find('[role=treeitem][data-path="/draft.md"]'), 20000);
    await js(
      app,
      `const row = document.querySelector('[role=treeitem][data-path="/draft.md"]');
       const box = row.getBoundingClientRect();
       row.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: box.left + 10, clientY: box.top + 5 }));`,
    );
    await app.session.click(await waitFor('the rename item', () => app.session.findByText('.context-menu-item', 'Rename')));
    const input = await waitFor('the name field', () => app.session.find('input.tree-rename'));
    await js(app, `document.querySelector('input.tree-rename').select();`);
    await app.session.type(input, 'final.md\uE007');
    await waitFor('the file renamed on disk', async () => existsSync(at('final.md')) && !existsSync(at('draft.md')), 15000);
    await openChangelog(app);
    await waitFor('the new name in the changelog', async () => (await listedPaths(app)).join(',') === '/final.md', 20000);

    app = await restart(suite, app, 'essays', 'Draft written.');
    await openChangelog(app);
    await waitFor('the new name in the changelog after the restart', async () => (await listedPaths(app)).join(',') === '/final.md', 30000);
    await app.screenshot('records-11-renamed-file-kept-after-restart');

    await clickUndo(app, '/final.md');
    await waitFor('the created file removed', async () => !existsSync(at('final.md')), 15000);
    await waitFor('no changes left', async () => (await chipText(app)) === '', 15000);
    expect(readFileSync(at('index.md'), 'utf8')).toBe('# Essays\n');
  });
});
