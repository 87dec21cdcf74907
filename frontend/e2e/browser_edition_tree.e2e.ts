// The browser edition's file tree as a person reads it, end to end in
// headless chromium on the page scripts/serve-web serves: a folder the
// workspace leaves out (node_modules/) shows collapsed and marked ignored, so
// the files after it do not look like its children; a change another program
// makes on disk to a file the copy did not change is no change of the copy's
// (no letter, not on the changes chip), while the copy's own changes stay
// counted; the history engine logs no warning as the folder opens; and every
// button of the tree has a name that says what it does.
import { describe, expect, it } from 'vitest';

import { connectEndpoint, send, waitForSettledReply } from './harness/chatSteps';
import { startChromium } from './harness/chromium';
import { textReply, toolCallsReply } from './harness/scriptedProvider';
import { waitFor } from './harness/webdriver';
import { grantedFolders, keepBrowserEditionSuite } from './browser_edition_steps';

const suite = keepBrowserEditionSuite('tree');

const FILES = {
  '.gitignore': 'node_modules/\nlogs/\n',
  'node_modules/left-pad/index.js': 'module.exports = () => 1;\n',
  'logs/run.log': 'started\n',
  'src/app.js': 'export const app = 1;\n',
  'README.md': '# Shop\n',
  'package.json': '{ "name": "shop" }\n',
};

/** What the tree shows of a row: its level, whether it is open, its status letter and its ignored mark. */
interface RowView {
  path: string;
  level: string | null;
  expanded: string | null;
  letter: string;
  ignored: boolean;
}

const rowViews = () =>
  suite.browser!.session.execute<RowView[]>(
    `return Array.from(document.querySelectorAll('[role=treeitem]')).map((row) => ({
       path: row.dataset.path,
       level: row.getAttribute('aria-level'),
       expanded: row.getAttribute('aria-expanded'),
       letter: row.querySelector('.tree-status-letter')?.textContent ?? '',
       ignored: row.querySelector('[data-testid=tree-ignored]') !== null,
     }));`,
  );

const changesChip = () => suite.browser!.session.execute<string>('return document.querySelector("[data-testid=changes-chip]")?.textContent ?? "";');

/** Adds a file to the granted folder as another program would. */
async function addGrantedFile(folder: string, path: string, text: string): Promise<void> {
  const error = await suite.browser!.session.executeAsync<string>(
    `const [folder, path, text, done] = arguments;
     (async () => {
       let dir = await navigator.storage.getDirectory();
       for (const name of folder.split('/')) dir = await dir.getDirectoryHandle(name);
       const parts = path.split('/');
       for (const part of parts.slice(0, -1)) dir = await dir.getDirectoryHandle(part, { create: true });
       const writable = await (await dir.getFileHandle(parts.at(-1), { create: true })).createWritable();
       await writable.write(text);
       await writable.close();
     })().then(() => done(''), (e) => done(String(e)));`,
    folder,
    path,
    text,
  );
  if (error) throw new Error(`could not add ${path} to ${folder}: ${error}`);
}

describe('the browser edition\'s file tree', () => {
  it('shows an ignored folder collapsed and marked, and counts only the copy\'s own changes, also after a reload', { timeout: 180000 }, async () => {
    const browser = (suite.browser = await startChromium('desktop'));
    await browser.session.navigate(`${suite.server.origin}/`);
    const folders = grantedFolders(browser);
    await folders.make('shop', FILES);
    await folders.open('shop');
    await folders.treeRow('/README.md');

    const ignoredShown = async () => {
      const rows = await rowViews();
      const modules = rows.find((row) => row.path === '/node_modules');
      expect(modules).toEqual({ path: '/node_modules', level: '1', expanded: null, letter: '', ignored: true });
      // Nothing is listed under it, and the rows after it stand at the top level.
      expect(rows.some((row) => row.path.startsWith('/node_modules/'))).toBe(false);
      const after = rows.slice(rows.indexOf(modules!) + 1);
      expect(after.map((row) => row.path)).toContain('/README.md');
      for (const row of after.filter((row) => !row.path.startsWith('/src/'))) expect(row.level).toBe('1');
      expect(rows.map((row) => row.path)).not.toContain('/logs');
    };
    await ignoredShown();
    const markTitle = await browser.session.execute<string>('return document.querySelector(\'[role=treeitem][data-path="/node_modules"] [data-testid=tree-ignored]\')?.title ?? "";');
    expect(markTitle).toContain('the agent does not see this folder');

    // A click on it opens nothing.
    await browser.session.click(await browser.session.find('[role=treeitem][data-path="/node_modules"]'));
    await ignoredShown();
    await browser.screenshot('browser-edition-tree-01-ignored-folder');

    // A change of the copy's own (the agent's command) counts on the chip.
    await connectEndpoint(browser, suite.provider, 'scripted-coder');
    suite.provider.enqueue(toolCallsReply([{ id: 'call_note', name: 'terminal_run', args: { command: 'echo "# Notes" > NOTES.md' } }]));
    suite.provider.enqueue(textReply('Noted.'));
    await send(browser, 'Write a note');
    await waitForSettledReply(browser, 'Noted.', 60000);
    await folders.treeRow('/NOTES.md');
    await waitFor('the note on the chip', async () => (await changesChip()).startsWith('1 Changed'), 30000);

    // Another program changes a file the copy did not change and adds one: the copy takes both, as no change of its own.
    await folders.change('shop', 'README.md', '# Shop\n\nEdited in another editor.\n');
    await addGrantedFile('shop', 'src/extra.js', 'export const extra = 2;\n');
    await folders.treeRow('/src/extra.js');
    const views = await rowViews();
    expect(views.find((row) => row.path === '/README.md')?.letter).toBe('');
    expect(views.find((row) => row.path === '/src/extra.js')?.letter).toBe('');
    expect(views.find((row) => row.path === '/NOTES.md')?.letter).toBe('A');
    expect(await changesChip()).toMatch(/^1 Changed/);
    await browser.screenshot('browser-edition-tree-02-outside-change');

    // After a reload the same holds: the outside change is not kept as the copy's.
    await browser.session.refresh();
    await folders.open('shop');
    await folders.treeRow('/NOTES.md');
    await waitFor('the note on the chip after the reload', async () => (await changesChip()).startsWith('1 Changed'), 30000);
    expect((await rowViews()).find((row) => row.path === '/README.md')?.letter).toBe('');
    await ignoredShown();

    // Opening the folder twice, with its chats read from the copy's history, logged no warning of the history engine.
    expect(await folders.treePaths()).toContain('/NOTES.md');
    const warnings = (await browser.session.browserLog()).map((entry) => entry.message).filter((message) => /sqlite/i.test(message));
    expect(warnings).toEqual([]);
  });

  it('names every button of the tree by what it does', { timeout: 120000 }, async () => {
    const browser = (suite.browser = await startChromium('desktop'));
    await browser.session.navigate(`${suite.server.origin}/`);
    const folders = grantedFolders(browser);
    await folders.make('named', { 'src/app.js': 'export const app = 1;\n', 'README.md': '# Named\n' });
    await folders.open('named');
    await folders.treeRow('/README.md');
    const session = browser.session;
    const controls = await session.findAll('.tree-header button, [role=treeitem] button, [role=treeitem] [role=button]');
    expect(controls.length).toBeGreaterThan(0);
    const names: string[] = [];
    for (const control of controls) {
      const name = (await session.computedLabel(control)).trim();
      expect(name).not.toBe('');
      expect(await session.computedRole(control)).toBe('button');
      names.push(name);
    }
    expect(names).toContain('Find in project');
    expect(names).toContain('Show ignored files');
    expect(names).toContain('Add README.md to chat');
    expect(names).toContain('Add src to chat');
  });
});
