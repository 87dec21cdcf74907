// The browser edition, end to end: the built page served by scripts/serve-web
// in headless chromium. The test grants the page a folder it made itself in
// the page's private file system (standing in for the folder picker), then
// a person's steps: open the folder, see the tree, edit a file, chat with a
// scripted OpenAI-compatible model that edits a file after approval, reload
// and find the thread in the history and the uncommitted edits still in the
// copy, commit them to disk, import from and push to
// GitHub through a stand-in of the web service; and the privacy page and the
// mobile landing as the surface selector picks them. All of it under the
// page's content security policy, with nothing reported as blocked by it.
import { existsSync, readFileSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, resolve } from 'node:path';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';

import { connectEndpoint, send, waitForSettledReply } from './harness/chatSteps';
import { startChromium, type Chromium } from './harness/chromium';
import { startScriptedProvider, textReply, toolCallsReply, type ScriptedProvider } from './harness/scriptedProvider';
import { waitFor } from './harness/webdriver';
import { grantedFolders, startGitHubStandIn, startPageServer, type GitHubStandIn, type PageServer } from './browser_edition_steps';

const frontendDir = resolve(new URL('.', import.meta.url).pathname, '..');
const distDir = join(frontendDir, 'dist');

let provider: ScriptedProvider | null = null;
let github: GitHubStandIn | null = null;
let server: PageServer | null = null;
let browser: Chromium | null = null;

beforeAll(async () => {
  provider = await startScriptedProvider(['scripted-coder']);
  github = await startGitHubStandIn([{ path: 'docs/imported.md', content: '# Imported from GitHub\n' }]);
  server = await startPageServer(distDir, github.address);
});

afterEach(async (context) => {
  if (context.task.result?.state === 'fail') {
    await browser?.screenshot(`browser-edition-failure-${context.task.name.replace(/\W+/g, '-')}`).catch(() => '');
    console.log('page server log:', server?.log().slice(-3000));
  }
  await browser?.stop();
  browser = null;
});

afterAll(async () => {
  await server?.stop();
  await github?.stop();
  await provider?.close();
});

const open = (page: string) => browser!.session.navigate(`${server!.origin}${page}`);

/** The page ran under its content security policy without the console reporting anything blocked by it. */
async function expectNoPolicyViolations(): Promise<void> {
  expect(await browser!.policyViolations()).toEqual([]);
}
const CONTROL = '\uE009';
const ORIGINAL = 'export const total = 1;\n';

const folders = () => grantedFolders(browser!);
const makeGrantedFolder = (path: string, files: Record<string, string>) => folders().make(path, files);
const grantFolder = (path: string) => folders().grant(path);
const grantedText = (folder: string, path: string) => folders().text(folder, path);
const changeGrantedFile = (folder: string, path: string, text: string) => folders().change(folder, path, text);

/** The kept change record in the working copy of the folder named `name` ('' while there is none). */
const keptChangeRecord = (name: string) =>
  browser!.session.executeAsync<string>(
    `const [name, done] = arguments;
     (async () => {
       const root = await navigator.storage.getDirectory();
       for await (const [entry, handle] of root.entries()) {
         if (handle.kind !== 'directory' || !entry.startsWith('vantor-' + name + '-')) continue;
         const brain = await handle.getDirectoryHandle('.WorkspaceBrain');
         return (await (await brain.getFileHandle('uncommitted-changes.json')).getFile()).text();
       }
       return '';
     })().then(done, () => done(''));`,
    name,
  );

/** Whether the page has fetched the o200k tokenizer's ranks. */
const fetchedTokenizer = () =>
  browser!.session.execute<boolean>(`return performance.getEntriesByType('resource').some((entry) => /\\/o200k_base-[^/]*\\.js$/.test(entry.name));`);

/** The copy directory an earlier version named from the folder's name alone: "vantor-", the cleaned name, "-", a base-36 hash of the name. */
function nameKeyedCopy(name: string): string {
  let hash = 0;
  for (let i = 0; i < name.length; i += 1) hash = (Math.imul(hash, 31) + name.charCodeAt(i)) | 0;
  return `vantor-${name.replace(/[^A-Za-z0-9_-]/g, '-').slice(0, 32)}-${Math.abs(hash).toString(36)}`;
}

const treeRow = (path: string) => folders().treeRow(path);
const openGrantedFolder = (path: string) => folders().open(path);

/** With a folder open, opens the granted folder at `path` instead (the folder button, "Change"), and waits for a row only it has. */
async function changeToGrantedFolder(path: string, ownRow: string): Promise<void> {
  await grantFolder(path);
  await browser!.clickText('[data-testid=workspace-folder-button]', 'Change', 'the folder button');
  await treeRow(ownRow);
}

const treePaths = () => folders().treePaths();

const changesChip = () => browser!.session.execute<string>('return document.querySelector("[data-testid=changes-chip]")?.textContent ?? "";');

/** Edits the file at `path` by hand in its tab, saves it with Ctrl+S, and goes back to the tree. */
async function editByHand(path: string, text: string): Promise<void> {
  await browser!.session.click(await treeRow(path));
  await browser!.session.click((await waitFor('the Edit button', () => browser!.session.findByText('.tab-view-buttons button', 'Edit')))!);
  const editor = await waitFor('the editor', () => browser!.session.find('textarea.tab-editor-text'));
  await browser!.session.type(editor, text);
  await browser!.session.type(editor, `${CONTROL}s${CONTROL}`);
  await waitFor(`${path} saved`, async () => (await browser!.shownTexts('.tab-strip .tab-name')).every((name) => !name.startsWith('*')), 30000);
  await browser!.clickText('.tab-strip button[role=tab]', 'Files', 'the Files tab');
}

/** Opens the page in a new tab of the same browser and drives it from then on; answers the tab's handle. */
async function openInNewTab(): Promise<string> {
  const tab = await browser!.session.newTab();
  await browser!.session.switchToWindow(tab);
  await open('/');
  return tab;
}

/** Whether the page shows a native dialog now. */
const nativeDialogOpen = () => browser!.session.alertText().then(() => true, () => false);

describe('the browser edition', () => {
  it('opens a granted folder, edits it by hand and through a chat turn, keeps the thread, commits to disk and syncs with GitHub', { timeout: 240000 }, async () => {
    browser = await startChromium('desktop');
    await open('/');
    await makeGrantedFolder('shop', { 'src/app.ts': ORIGINAL, 'README.md': '# Shop\n', '.gitignore': 'dist\n', 'dist/out.js': 'built\n' });
    await openGrantedFolder('shop');

    // The tree of the copy.
    await treeRow('/src/app.ts');
    await treeRow('/README.md');
    await browser.screenshot('browser-edition-01-tree');

    // A hand edit in the file's tab, saved with Ctrl+S, stays in the browser copy.
    await browser.session.click(await treeRow('/src/app.ts'));
    await browser.session.click((await waitFor('the Edit button', () => browser!.session.findByText('.tab-view-buttons button', 'Edit')))!);
    const editor = await waitFor('the editor', () => browser!.session.find('textarea.tab-editor-text'));
    await browser.session.type(editor, 'export const tide = "high";\n');
    await browser.session.type(editor, `${CONTROL}s${CONTROL}`);
    await waitFor('the changes chip', () => browser!.session.find('[data-testid=changes-chip]'), 30000);
    expect(await grantedText('shop', 'src/app.ts')).toBe(ORIGINAL);
    await browser.screenshot('browser-edition-02-hand-edit');

    // A chat turn whose edit waits for approval. Nothing before the first turn loads the tokenizer; the turn,
    // whose model has a context length, does.
    expect(await fetchedTokenizer()).toBe(false);
    await connectEndpoint(browser, provider!, 'scripted-coder');
    provider!.enqueue(toolCallsReply([{ id: 'call_read', name: 'workspace_read_files', args: { paths: ['/src/app.ts'] } }], 'Let me look.'));
    provider!.enqueue(toolCallsReply([{ id: 'call_edit', name: 'files_make_edits', args: { edits: [{ path: '/src/app.ts', exact_text_to_replace: 'total = 1', replacement_text: 'total = 2' }] } }]));
    provider!.enqueue(textReply('The total is 2 now.'));
    await send(browser, 'Bump the total');
    await waitFor('the approval', () => browser!.session.find('[data-testid=approval-row]'), 60000);
    await browser.screenshot('browser-edition-03-approval');
    await browser.clickText('[data-testid=approval-row] button', 'Approve', 'the approve button');
    await waitForSettledReply(browser, 'The total is 2 now.', 60000);
    const turns = provider!.requests.filter((request) => request.turn);
    expect(JSON.stringify(turns[0].body.messages)).toContain('Bump the total');
    expect(JSON.stringify(turns[1].body.messages)).toContain('export const total = 1;');
    expect(await grantedText('shop', 'src/app.ts')).toBe(ORIGINAL);
    expect(await fetchedTokenizer()).toBe(true);
    await browser.screenshot('browser-edition-04-answer');

    // The copy keeps its change record; a reload reopens the folder with the uncommitted edits still there.
    await waitFor('the kept change record', async () => (await keptChangeRecord('shop')).includes('total = 2'), 30000);
    await browser.session.refresh();
    await openGrantedFolder('shop');
    await waitFor('the changes chip after the reload', () => browser!.session.find('[data-testid=changes-chip]'), 30000);
    expect(await grantedText('shop', 'src/app.ts')).toBe(ORIGINAL);

    // The thread is in the history of the reopened folder.
    await browser.clickText('button', 'Hide files', 'the Hide files button');
    await browser.clickText('button', 'Chat history', 'the history button');
    await waitFor('the thread in the history', async () => (await browser!.shownTexts('[data-testid=history-drawer-list], [data-testid=history-dock]')).some((shown) => shown.includes('Bump the total')), 30000);
    await browser.clickText('.history-row-main', 'Bump the total', 'the thread in the history');
    await waitFor('the thread shown again', async () => (await browser!.shownTexts('[data-testid=thread-feed]')).some((shown) => shown.includes('The total is 2 now.')), 30000);
    await browser.screenshot('browser-edition-05-history');
    // The browser edition's history cannot truncate a thread, so no message offers a rewind or a delete.
    expect(await browser.session.findAll('[data-testid=thread-feed] [aria-label="Rewind to here"], [data-testid=thread-feed] [aria-label=Delete]')).toEqual([]);
    await browser.clickText('button', 'Close history', 'the close history button');
    await browser.clickText('button', 'Show files', 'the Show files button');

    // Commit to disk writes the copy's changes, made before the reload, into the granted folder (the reopened
    // folder has no tabs open, so the tree is in view). The dock slides back in first: the click waits for it.
    await waitFor('the Commit to Disk button taking the click', async () => {
      await browser!.clickText('button', 'Commit to Disk', 'the Commit to Disk button', 5000);
      return true;
    }, 30000);
    await waitFor('the committed file', async () => (await grantedText('shop', 'src/app.ts')).includes('total = 2'), 30000);
    expect(await grantedText('shop', 'src/app.ts')).toContain('export const tide = "high";');
    expect((await grantedText('shop', '.gitignore')).split('\n')).toContain('.WorkspaceBrain');
    await waitFor('the change record gone', async () => (await keptChangeRecord('shop')) === '', 30000);
    await browser.screenshot('browser-edition-06-committed');

    // GitHub: the agent asks for a token, the user saves it, the agent clones and pushes through the web service.
    provider!.enqueue(toolCallsReply([{ id: 'call_token', name: 'credential_request', args: { provider: 'github', env_key: 'GITHUB_TOKEN', reason: 'To clone the repository.' } }]));
    provider!.enqueue(textReply('Waiting for the token.'));
    provider!.enqueue(toolCallsReply([{ id: 'call_clone', name: 'terminal_run', args: { command: 'git clone https://github.com/acme/shop.git' } }]));
    provider!.enqueue(toolCallsReply([{ id: 'call_push', name: 'terminal_run', args: { command: 'git push' } }]));
    provider!.enqueue(textReply('Imported and pushed.'));
    await send(browser, 'Sync with GitHub');
    const card = await waitFor('the credential card', () => browser!.session.find('[data-testid=credential-card] input[type=password]'), 60000);
    await browser.screenshot('browser-edition-07-credential');
    await browser.session.click(card);
    await browser.session.type(card, 'ghp_test_token');
    await browser.clickText('[data-testid=credential-card] button', 'Save', 'the Save button');
    await waitForSettledReply(browser, 'Imported and pushed.', 90000);
    await treeRow('/docs');
    expect(github!.requests.map((request) => request.route)).toEqual(['import', 'publish']);
    expect(github!.requests[0].body).toMatchObject({ repoUrl: 'https://github.com/acme/shop', token: 'ghp_test_token' });
    const pushed = github!.requests[1].body;
    expect(pushed.token).toBe('ghp_test_token');
    expect(pushed.files.map((file: { path: string }) => file.path)).toEqual(expect.arrayContaining(['src/app.ts', 'docs/imported.md']));
    await browser.screenshot('browser-edition-08-github');
    await expectNoPolicyViolations();
  });

  it('keeps each folder its own working copy, also beside another of the same name, and an approved edit over a change on disk', { timeout: 180000 }, async () => {
    browser = await startChromium('desktop');
    await open('/');
    await makeGrantedFolder('one/proj', { 'src/app.ts': ORIGINAL, 'ONE.md': '# One\n' });
    await makeGrantedFolder('two/proj', { 'src/app.ts': ORIGINAL, 'TWO.md': '# Two\n' });
    await openGrantedFolder('one/proj');
    await treeRow('/ONE.md');

    // The agent edits a file (approved) and creates one; nothing is committed.
    await connectEndpoint(browser, provider!, 'scripted-coder');
    const edits = [
      { path: '/src/app.ts', exact_text_to_replace: 'total = 1;', replacement_text: 'total = 2;\nexport const a = 1;\nexport const b = 2;\nexport const c = 3;' },
      { path: '/notes.md', exact_text_to_replace: '', replacement_text: '# Notes\n' },
    ];
    provider!.enqueue(toolCallsReply([{ id: 'call_edits', name: 'files_make_edits', args: { edits } }]));
    provider!.enqueue(textReply('Edited and noted.'));
    await send(browser, 'Edit the total and take notes');
    await browser.clickText('[data-testid=approval-row] button', 'Approve', 'the approve button', 60000);
    await waitForSettledReply(browser, 'Edited and noted.', 60000);
    await treeRow('/notes.md');
    await waitFor('both changes on the chip', async () => (await changesChip()).startsWith('2 Changed'), 30000);

    // Another folder of the same name shows only its own files and no change of the first.
    await changeToGrantedFolder('two/proj', '/TWO.md');
    await treeRow('/src/app.ts');
    expect(await treePaths()).not.toContain('/notes.md');
    expect(await treePaths()).not.toContain('/ONE.md');
    expect(await changesChip()).toBe('');
    expect(await browser.shownTexts('button.commit-to-disk')).toEqual([]);
    await browser.screenshot('browser-edition-11-same-name');

    // The first folder again: its uncommitted changes are all there.
    await changeToGrantedFolder('one/proj', '/ONE.md');
    await treeRow('/notes.md');
    await waitFor('the first folder\'s changes again', async () => (await changesChip()).startsWith('2 Changed'), 30000);

    // The file the agent edited changes on disk while the folder is open: the copy keeps the edit and marks the file.
    await changeGrantedFile('one/proj', 'src/app.ts', 'export const total = 1;\n// tuned on disk\n');
    await waitFor('the changed-on-disk mark', () => browser!.session.find('[role=treeitem][data-path="/src/app.ts"] [data-testid=changed-on-disk]'), 30000);
    expect(await changesChip()).toBe("2 Changed +5 -1");
    await browser.screenshot('browser-edition-12-changed-on-disk');

    // Commit to Disk says what it replaces before it writes; accepted, the copy's versions land in this folder only.
    await browser.clickText('button', 'Commit to Disk', 'the Commit to Disk button');
    const warning = (await waitFor('the commit question', async () => (await browser!.shownTexts('[data-testid=commit-question]'))[0], 30000))!;
    expect(warning).toContain('/src/app.ts');
    expect(warning).toContain('Changed on disk');
    expect(await nativeDialogOpen()).toBe(false);
    await browser.screenshot('browser-edition-13-commit-question');
    await browser.clickText('[data-testid=commit-question] button', 'Commit anyway', 'the Commit anyway button');
    await waitFor('the committed notes', async () => (await grantedText('one/proj', 'notes.md')) === '# Notes\n', 30000);
    expect(await grantedText('one/proj', 'src/app.ts')).toBe('export const total = 2;\nexport const a = 1;\nexport const b = 2;\nexport const c = 3;\n');
    expect(await grantedText('two/proj', 'src/app.ts')).toBe(ORIGINAL);
    expect(await grantedText('two/proj', 'notes.md')).toBe('');
    await waitFor('the changes committed', async () => (await changesChip()) === '', 30000);
  });

  it('stops a turn waiting for an approval when the folder is changed, and writes its edit into no folder', { timeout: 180000 }, async () => {
    browser = await startChromium('desktop');
    await open('/');
    const MAIN = 'function a() {}\nfunction b() {}\n';
    // Two folders of the same name, each with its own main.js.
    await makeGrantedFolder('alpha/app', { 'main.js': MAIN, 'ALPHA.md': '# Alpha\n' });
    await makeGrantedFolder('beta/app', { 'main.js': MAIN, 'BETA.md': '# Beta\n' });
    await openGrantedFolder('alpha/app');
    await treeRow('/ALPHA.md');
    await connectEndpoint(browser, provider!, 'scripted-coder');
    const edit = { path: '/main.js', exact_text_to_replace: 'function b', replacement_text: 'function /*edited in A*/ b' };
    provider!.enqueue(toolCallsReply([{ id: 'call_alpha', name: 'files_make_edits', args: { edits: [edit] } }]));
    provider!.enqueue(textReply('Edited main.js.'));
    const asked = provider!.requests.length;
    await send(browser, 'Mark function b');
    await waitFor('the approval bar', () => browser!.session.find('[data-testid=approval-row]'), 60000);
    await browser.screenshot('browser-edition-15-approval-before-change');

    // "Change" to the other folder while the approval waits: the turn stops, beta shows its own
    // chat, the waiting approval is gone with the stopped turn, and nothing of the edit is in beta's copy.
    await changeToGrantedFolder('beta/app', '/BETA.md');
    await waitFor('the approval bar gone', async () => (await browser!.session.execute<number>('return document.querySelectorAll("[data-testid=approval-row]").length;')) === 0, 30000);
    await browser.screenshot('browser-edition-16-stopped-by-change');
    expect(await changesChip()).toBe('');
    // Back in alpha: no approval waits, and nothing of the edit is in alpha's copy either.
    await changeToGrantedFolder('alpha/app', '/ALPHA.md');
    await browser.screenshot('browser-edition-17-alpha-after-change');
    expect(await browser!.session.execute<number>('return document.querySelectorAll("[data-testid=approval-row]").length;')).toBe(0);
    expect(await changesChip()).toBe('');
    expect(await grantedText('alpha/app', 'main.js')).toBe(MAIN);
    expect(await grantedText('beta/app', 'main.js')).toBe(MAIN);
    // The stopped turn asked the model nothing more: only the request that proposed the edit went out.
    expect(provider!.requests.length - asked).toBe(1);
  });

  it('keeps one change list for the tabs on one folder, and a commit in one of them covers the changes of all', { timeout: 180000 }, async () => {
    browser = await startChromium('desktop');
    await open('/');
    await makeGrantedFolder('tabs/proj', { 'src/app.ts': ORIGINAL, 'README.md': '# Proj\n' });
    await openGrantedFolder('tabs/proj');
    await treeRow('/README.md');
    const tabA = await browser.session.windowHandle();
    await editByHand('/src/app.ts', 'export const tide = "high";\n');
    await waitFor('the first tab\'s change on its chip', async () => (await changesChip()).startsWith('1 Changed'), 30000);
    await waitFor('the kept change record', async () => (await keptChangeRecord('proj')).includes('/src/app.ts'), 30000);

    // A second tab on the same folder finds that change, makes one of its own, and the first tab hears of it.
    const tabB = await openInNewTab();
    await openGrantedFolder('tabs/proj');
    await waitFor('the first tab\'s change in the second tab', async () => (await changesChip()).startsWith('1 Changed'), 30000);
    await editByHand('/README.md', 'Kept by the second tab.\n');
    await waitFor('both changes in the second tab', async () => (await changesChip()).startsWith('2 Changed'), 30000);
    await browser.session.switchToWindow(tabA);
    await waitFor('the second tab\'s change in the first tab', async () => (await changesChip()).startsWith('2 Changed'), 30000);
    await treeRow('/README.md');

    // The first tab commits: both edits land on disk, and neither tab has anything left to commit.
    await browser.clickText('button', 'Commit to Disk', 'the Commit to Disk button');
    await waitFor('the second tab\'s edit on disk', async () => (await grantedText('tabs/proj', 'README.md')).includes('Kept by the second tab.'), 30000);
    expect(await grantedText('tabs/proj', 'src/app.ts')).toContain('export const tide = "high";');
    await waitFor('the first tab\'s chip cleared', async () => (await changesChip()) === '', 30000);
    await browser.session.switchToWindow(tabB);
    await waitFor('the second tab\'s chip cleared', async () => (await changesChip()) === '', 30000);

    // A tab opened later has nothing to commit; its own edit commits without a question about the earlier commit.
    await openInNewTab();
    await openGrantedFolder('tabs/proj');
    await treeRow('/README.md');
    expect(await changesChip()).toBe('');
    expect(await browser.shownTexts('button.commit-to-disk')).toEqual([]);
    await editByHand('/README.md', 'Then the third.\n');
    await waitFor('the third tab\'s change', async () => (await changesChip()).startsWith('1 Changed'), 30000);
    await browser.clickText('button', 'Commit to Disk', 'the Commit to Disk button');
    await waitFor('the third tab\'s edit on disk', async () => (await grantedText('tabs/proj', 'README.md')).includes('Then the third.'), 30000);
    expect(await nativeDialogOpen()).toBe(false);
    expect(await grantedText('tabs/proj', 'README.md')).toContain('Kept by the second tab.');
    await waitFor('the third tab\'s chip cleared', async () => (await changesChip()) === '', 30000);
  });

  it('adopts a working copy kept under the folder name alone only for the folder it agrees with', { timeout: 120000 }, async () => {
    browser = await startChromium('desktop');
    await open('/');
    await makeGrantedFolder('elsewhere/atlas', { 'other.ts': 'export {};\n' });
    await makeGrantedFolder('home/atlas', { 'src/map.ts': 'export const zoom = 1;\n', 'README.md': '# Atlas\n' });
    // What an earlier version kept for its folder "atlas": the copy named from the name, with an uncommitted edit, a new file and their record.
    const at = new Date().toISOString();
    const kept = {
      format: 1,
      changeMetaByPath: {
        '/src/map.ts': { status: 'modified', lastModifiedBy: 'bot', lastModifiedAt: at, diffStats: { added: 1, removed: 1 }, rollbackable: true },
        '/NEW.md': { status: 'added', lastModifiedBy: 'bot', lastModifiedAt: at, diffStats: { added: 1, removed: 0 }, rollbackable: true },
      },
      originalContentByPath: { '/src/map.ts': 'export const zoom = 1;\n', '/NEW.md': '' },
      changeHistory: [],
      pulled: {},
    };
    await makeGrantedFolder(nameKeyedCopy('atlas'), {
      'src/map.ts': 'export const zoom = 2;\n',
      'README.md': '# Atlas\n',
      'NEW.md': 'new\n',
      '.WorkspaceBrain/uncommitted-changes.json': JSON.stringify(kept),
    });

    // Another folder of that name does not agree with the copy: it gets one of its own.
    await openGrantedFolder('elsewhere/atlas');
    await treeRow('/other.ts');
    expect(await treePaths()).not.toContain('/NEW.md');
    expect(await changesChip()).toBe('');

    // The folder the copy was made from takes it over, changes and all, and keeps it across a reload.
    await changeToGrantedFolder('home/atlas', '/README.md');
    await treeRow('/NEW.md');
    await waitFor('the kept changes', async () => (await changesChip()).startsWith('2 Changed'), 30000);
    await browser.session.refresh();
    await openGrantedFolder('elsewhere/atlas');
    await treeRow('/other.ts');
    expect(await treePaths()).not.toContain('/NEW.md');
    await changeToGrantedFolder('home/atlas', '/NEW.md');
    await waitFor('the kept changes after the reload', async () => (await changesChip()).startsWith('2 Changed'), 30000);

    await waitFor('the Commit to Disk button taking the click', async () => {
      await browser!.clickText('button', 'Commit to Disk', 'the Commit to Disk button', 5000);
      return true;
    }, 30000);
    await waitFor('the committed file', async () => (await grantedText('home/atlas', 'NEW.md')) === 'new\n', 30000);
    expect(await grantedText('home/atlas', 'src/map.ts')).toBe('export const zoom = 2;\n');
    expect(await grantedText('elsewhere/atlas', 'NEW.md')).toBe('');
  });

  it('shows the privacy page at /privacy', { timeout: 60000 }, async () => {
    browser = await startChromium('desktop');
    await open('/privacy');
    await waitFor('the privacy page', () => browser!.session.findByText('h1', 'Privacy and terms'), 30000);
    await browser.screenshot('browser-edition-09-privacy');
    await expectNoPolicyViolations();

    // The policy is in force, and what it blocks is reported: an inline script without a hash does not run.
    const ran = await browser.session.executeAsync<boolean>(
      `const done = arguments[arguments.length - 1];
       const script = document.createElement('script');
       script.textContent = 'window.__quorvexInlineRan = true;';
       document.head.appendChild(script);
       setTimeout(() => done(window.__quorvexInlineRan === true), 100);`,
    );
    expect(ran).toBe(false);
    const reported = await browser.policyViolations();
    expect(reported).toHaveLength(1);
    expect(reported[0]).toContain("script-src");
  });

  it('forwards a phone to the Remote Control client, keeping its tunnel', { timeout: 60000 }, async () => {
    browser = await startChromium('phone');
    await open('/?tunnel=t-123');
    await waitFor('the phone client', async () => (await browser!.session.execute<string>('return location.pathname + location.search;')) === '/remote/?tunnel=t-123', 30000);
    await waitFor('the tunnel view', () => browser!.session.find('[data-testid=remote-phone] [data-testid=tunnel-view]'), 30000);
    await browser.screenshot('browser-edition-10-phone');
    await expectNoPolicyViolations();
  });

  it('tells a phone in a sentence when the device list cannot be had', { timeout: 60000 }, async () => {
    browser = await startChromium('phone');
    const pickerAlert = () => waitFor("the picker's alert", async () => (await browser!.shownTexts('[data-testid=device-picker] [role=alert]'))[0], 30000);

    // The page server has no device registry: its answer says so, in JSON.
    await open('/remote/');
    // It says what to do: open the broker's page, or name the broker.
    expect(await pickerAlert()).toBe(
      "The device registry answered 404: This page server has no web service at /api/remote/tunnels. This page was not opened from the Remote Control broker: open the link the desktop shows, or add ?broker= and the broker's address (such as ?broker=https://broker.example) to this page's address.",
    );
    await browser.screenshot('browser-edition-11-phone-no-registry');

    // A server that answers every path with the page itself: the phone says so, not what its JSON reader said.
    const page = readFileSync(join(distDir, 'index.html'));
    const everythingIsThePage = createServer((request, response) => {
      const path = new URL(request.url ?? '/', 'http://page').pathname;
      const nested = /\/((?:assets|web)\/.+)$/.exec(path);
      const file = nested ? join(distDir, nested[1]) : '';
      if (file && existsSync(file) && statSync(file).isFile()) {
        response.writeHead(200, { 'content-type': extname(file) === '.js' ? 'text/javascript' : extname(file) === '.css' ? 'text/css' : 'application/octet-stream' });
        response.end(readFileSync(file));
        return;
      }
      response.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
      response.end(page);
    });
    await new Promise<void>((listening) => everythingIsThePage.listen(0, '127.0.0.1', listening));
    try {
      const address = everythingIsThePage.address();
      const port = typeof address === 'object' && address ? address.port : 0;
      await browser.session.navigate(`http://127.0.0.1:${port}/remote/`);
      const alert = await pickerAlert();
      expect(alert).toBe(
        'The device registry answered with a web page instead of a list of desktops: this address does not lead to the Remote Control service. Open the link the desktop shows.',
      );
      await browser.screenshot('browser-edition-12-phone-page-for-registry');
    } finally {
      everythingIsThePage.closeAllConnections();
      await new Promise((closed) => everythingIsThePage.close(closed));
    }
  });
});
