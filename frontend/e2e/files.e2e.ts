// The files side of the window in the real application: a folder opened
// through the folder dialog shows its tree; a file opens highlighted; an edit
// saved with Ctrl+S reaches the disk and is undone through the change record
// byte for byte; project find finds files by name and content; hiding a file
// from the agent says that git keeps its history; markdown shows without its
// raw HTML.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { freshDataHome, makeFolder, removeDataHome, startApp, type DataHome, type RunningApp } from './harness/app';
import { waitFor } from './harness/webdriver';

const CONTROL = '\uE009';

// CRLF line ends and a trailing blank: the undo must bring back these exact bytes.
const APP_TS = 'export function greet(name: string): string {\r\n  return `Hello, ${name}!`;\r\n}\r\n\r\nexport const harbourDepth = 42;\r\n';
const README = [
  '# Harbor',
  '',
  'See [the docs](https://example.com/docs) and [a script](javascript:alert(1)).',
  '',
  '<b id="raw-html">raw</b>',
  '',
  '| a | b |',
  '|---|---|',
  '| 1 | 2 |',
  '',
].join('\n');

let home: DataHome;
let folder: string;
let app: RunningApp;

beforeAll(async () => {
  home = freshDataHome();
  folder = makeFolder(home, 'harbor', {
    'src/app.ts': APP_TS,
    'src/util/strings.ts': 'export const lighthouse = "beacon";\n',
    'README.md': README,
    'notes.txt': 'plain notes\n',
  });
  app = await startApp(home);
  await waitFor('the get-started stage', () => app.session.findByText('h2', 'Get started'));
  app.answerNextDialog(folder);
  await app.session.click((await app.session.findByText('button', 'Open Folder'))!);
});

afterAll(async () => {
  await app?.stop();
  if (home) removeDataHome(home);
});

const row = (path: string) => waitFor(`the row of ${path}`, () => app.session.find(`[role=treeitem][data-path="${path}"]`));
const onDisk = () => readFileSync(join(folder, 'src/app.ts'));
const activeTab = () =>
  app.session.execute<{ path: string; mode: string } | null>(
    `const view = document.querySelector('[data-testid=file-tab-view]');
     return view ? { path: view.dataset.path, mode: view.dataset.mode } : null;`,
  );

describe('the files pane', () => {
  it('shows the folder as a tree', async () => {
    await row('/src/app.ts');
    const names = await app.session.texts('[role=treeitem] .tree-row-name');
    expect(names).toEqual(['src', 'util', 'app.ts', 'notes.txt', 'README.md']);
    await app.screenshot('10-file-tree');
  });

  it('opens a file highlighted', async () => {
    await app.session.click(await row('/src/app.ts'));
    await waitFor('the highlighted code view', () =>
      app.session.execute<boolean>(`return document.querySelector('.code-view')?.dataset.highlighted === 'true';`),
    );
    const colours = await app.session.execute<string[]>(
      `return Array.from(new Set(Array.from(document.querySelectorAll('.code-highlighted .line span')).map((s) => s.style.color).filter(Boolean)));`,
    );
    expect(colours.length).toBeGreaterThan(2);
    expect(await app.session.texts('.tab-view-meta')).toEqual(['TYPESCRIPT · src/app.ts']);
    await app.screenshot('11-file-highlighted');
  });

  it('saves an edit with Ctrl+S', async () => {
    await app.session.click((await app.session.findByText('.tab-view-buttons button', 'Edit'))!);
    const editor = await waitFor('the editor', () => app.session.find('textarea.tab-editor-text'));
    await app.session.type(editor, 'export const tide = "high";');
    await waitFor('the dirty tab', () => app.session.findByText('.tab-name', '* app.ts'));
    await app.session.type(editor, `${CONTROL}s${CONTROL}`);
    await waitFor('the edit on disk', async () => onDisk().toString('utf8').includes('export const tide = "high";'));
    await waitFor('the clean tab', () => app.session.findByText('.tab-name', 'app.ts'));
    await waitFor('the changes chip', () => app.session.find('[data-testid=changes-chip]'));
    await app.screenshot('12-file-saved');
  });

  it('undoes the save through the change record, byte for byte', async () => {
    await app.session.click((await app.session.findByText('.tab', 'Files'))!);
    await app.session.click(await app.session.find('[data-testid=changes-chip]'));
    await waitFor('the changes panel', () => app.session.find('.changes-panel'));
    await app.screenshot('13-changes-panel');
    await app.session.click(await app.session.find('[title="Undo latest change to /src/app.ts"]'));
    await waitFor('the file restored', async () => onDisk().equals(Buffer.from(APP_TS, 'utf8')));
    await waitFor('the change record empty', async () => (await app.session.findAll('[data-testid=changes-chip]')).length === 0);
    await app.screenshot('14-change-undone');
  });

  it('finds files by name and by content', async () => {
    await app.session.type(await row('/notes.txt'), `${CONTROL}f${CONTROL}`);
    const input = await waitFor('project find', () => app.session.find('[data-testid=project-find] input'));
    await app.session.type(input, 'strings');
    await waitFor('the name match', () => app.session.findByText('.find-row .find-name', 'strings.ts'));
    await app.screenshot('15-project-find-name');

    await app.session.execute(`const i = document.querySelector('[data-testid=project-find] input'); i.select();`);
    await app.session.type(input, 'lighthouse');
    // No file is named so: the name lane says so, the content lane finds the file that holds the word.
    await waitFor('the name lane for the new query', () => app.session.findByText('.find-note', 'No files match "lighthouse"'));
    await waitFor('the content hit', () => app.session.findByText('.find-hit .find-name', 'strings.ts'), 30000);
    expect(await app.session.texts('.find-caption')).toEqual(['Name', 'Content']);
    await app.screenshot('16-project-find-content');
    await app.session.type(input, '\uE007');
    await waitFor('the found file open', async () => (await activeTab())?.path === '/src/util/strings.ts');
    expect(await app.session.findAll('[data-testid=project-find]')).toHaveLength(0);
  });

  it('says, as it hides a file from the agent, that git keeps its history readable', async () => {
    await app.session.click((await app.session.findByText('.tab', 'Files'))!);
    await row('/notes.txt');
    await app.session.execute(
      `const row = document.querySelector('[role=treeitem][data-path="/notes.txt"]');
       const box = row.getBoundingClientRect();
       row.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: box.left + 10, clientY: box.top + 5 }));`,
    );
    await app.session.click(await waitFor('the menu item', () => app.session.findByText('.context-menu-item', 'Hide from agent')));
    const notice = await waitFor('the notice', () => app.session.find('[data-testid=hidden-history-notice] span'));
    expect(await app.session.texts('[data-testid=hidden-history-notice] span')).toEqual([
      "“notes.txt” is hidden from the agent. If git tracks it, its history stays readable: the agent's commands can still show its committed versions (git show, git log -p).",
    ]);
    expect(notice).toBeTruthy();
    await app.screenshot('17-hidden-history-notice');
    await app.session.click((await app.session.findByText('[data-testid=hidden-history-notice] button', 'Dismiss'))!);
    await waitFor('the notice dismissed', async () => (await app.session.findAll('[data-testid=hidden-history-notice]')).length === 0);
  });

  it('shows markdown without its raw HTML, with only web links', async () => {
    await app.session.click((await app.session.findByText('.tab', 'Files'))!);
    await app.session.click(await row('/README.md'));
    await waitFor('the markdown preview', () => app.session.find('[data-testid=markdown-preview] h1'));
    const view = await app.session.execute<{ raw: boolean; cells: number; links: (string | null)[] }>(
      `const root = document.querySelector('[data-testid=markdown-preview]');
       return {
         raw: Boolean(root.querySelector('#raw-html')) || root.textContent.includes('<b'),
         cells: root.querySelectorAll('td').length,
         links: Array.from(root.querySelectorAll('a')).map((a) => a.getAttribute('href')),
       };`,
    );
    expect(view).toEqual({ raw: false, cells: 2, links: ['https://example.com/docs', null] });
    await app.screenshot('18-markdown-preview');
  });
});

