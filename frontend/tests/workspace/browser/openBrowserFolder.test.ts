import { afterEach, describe, expect, it, vi } from 'vitest';

import { workingCopyName } from '../../../src/workspace/browser/copyName';
import type { FileTreeNode } from '../../../src/workspace/types';
import { browserPage, installBrowser, memoryFolder, MemoryDirectory, onceListed, openedBrowserFolder, projectTexts, putOnDisk, treeEvents } from './harness';

afterEach(() => {
  vi.useRealTimers();
});

const shape = (nodes: FileTreeNode[]): unknown[] =>
  nodes.map((node) => (node.children ? { [node.name]: node.excluded ? 'excluded' : shape(node.children) } : node.name));

describe('opening a browser folder', () => {
  it('copies the folder into a working copy named after it and shows the copy as the workspace', async () => {
    const page = await openedBrowserFolder({ 'src/app.ts': 'let a = 1;\n', 'README.md': '# Hi\n' }, 'My App (beta)');
    expect(Array.from(page.storage.children.keys())).toEqual([workingCopyName('My App (beta)')]);
    expect(workingCopyName('My App (beta)').startsWith('vantor-My-App--beta--')).toBe(true);
    expect(await projectTexts(page.copy)).toEqual({ 'src/app.ts': 'let a = 1;\n', 'README.md': '# Hi\n' });
    const state = page.state();
    expect(state).toMatchObject({
      projectName: 'My App (beta)',
      localRootHandle: page.local,
      linkStatus: 'disconnected',
      syncStatus: 'ready',
      isCloning: false,
      desktopWorkspace: null,
      changeMetaByPath: {},
      openTabs: [],
    });
    expect(shape(state.fileTree)).toEqual([{ '.WorkspaceBrain': [{ memories: [] }, { skills: [] }] }, { src: ['app.ts'] }, 'README.md']);
    expect(state.fileTree[1].children?.[0]).toMatchObject({ path: '/src/app.ts', kind: 'file', status: 'unmodified', lastModifiedBy: null });
  });

  it('leaves out what .gitignore names and lists well-known folders as empty excluded ones', async () => {
    const page = await openedBrowserFolder({
      '.gitignore': 'dist\n*.log\n',
      'dist/bundle.js': 'x',
      'node_modules/lib/index.js': 'y',
      '.git/HEAD': 'ref',
      'debug.log': 'z',
      'src/main.ts': 'm',
      '.DS_Store': 'junk',
    });
    expect(Object.keys(await projectTexts(page.copy)).sort()).toEqual(['.gitignore', 'src/main.ts']);
    expect(shape(page.state().fileTree)).toEqual([
      { '.WorkspaceBrain': [{ memories: [] }, { skills: [] }] },
      { '.git': 'excluded' },
      { dist: 'excluded' },
      { node_modules: 'excluded' },
      { src: ['main.ts'] },
      '.gitignore',
    ]);
  });

  it('keeps the copy’s brain on reopen, refreshed from disk, without its debug folder', async () => {
    const local = await memoryFolder('harbor', { 'a.txt': 'one', 'old.txt': 'dropped on disk' });
    const storage = new MemoryDirectory('');
    installBrowser(storage, [local, local]);
    const page = browserPage();
    await page.actions.openBrowserFolder();
    const copy = page.state().opfsRootHandle as MemoryDirectory;
    const brain = await copy.getDirectoryHandle('.WorkspaceBrain');
    (await brain.getFileHandle('workspace-history.sqlite', { create: true })).bytes = new Uint8Array([1, 2, 3]);
    const skills = await brain.getDirectoryHandle('skills');
    (await skills.getFileHandle('deploy.md', { create: true })).bytes = new TextEncoder().encode('steps');
    const debug = await brain.getDirectoryHandle('debug', { create: true });
    await debug.getFileHandle('trace.txt', { create: true });
    // A file made in the copy since (another tab's, its record not written yet) stays; the one the disk dropped goes.
    (await copy.getFileHandle('stray.txt', { create: true })).bytes = new TextEncoder().encode('made here');
    (await local.getFileHandle('a.txt')).bytes = new TextEncoder().encode('two');
    await local.removeEntry('old.txt');

    await page.actions.openBrowserFolder();
    const again = page.state().opfsRootHandle as MemoryDirectory;
    expect(again).toBe(copy);
    expect(await projectTexts(again)).toEqual({
      'a.txt': 'two',
      'stray.txt': 'made here',
      '.WorkspaceBrain/workspace-history.sqlite': '\u0001\u0002\u0003',
      '.WorkspaceBrain/skills/deploy.md': 'steps',
    });
    expect((await again.getDirectoryHandle('.WorkspaceBrain')).children.has('memories')).toBe(true);
  });

  it('a reopen in a second tab rewrites no file of a current copy and keeps what the first tab wrote since', async () => {
    const local = await memoryFolder('harbor', { 'a.txt': 'one', 'src/b.ts': 'let b;' });
    const storage = new MemoryDirectory('');
    installBrowser(storage, [local, local]);
    const first = browserPage();
    await first.actions.openBrowserFolder();
    const copy = first.state().opfsRootHandle as MemoryDirectory;
    const src = await copy.getDirectoryHandle('src');
    const kept = await src.getFileHandle('b.ts');
    // The first tab's agent writes a file (its change record not written yet) as the second tab opens the folder.
    const edited = await copy.getFileHandle('a.txt');
    edited.bytes = new TextEncoder().encode('the agent’s edit');
    edited.lastModified = Date.now() + 1000;
    const second = browserPage();
    await second.actions.openBrowserFolder();
    expect(second.state().opfsRootHandle).toBe(copy);
    expect(await projectTexts(copy)).toMatchObject({ 'a.txt': 'the agent’s edit', 'src/b.ts': 'let b;' });
    expect(copy.children.get('a.txt')).toBe(edited);
    expect(src.children.get('b.ts')).toBe(kept);
  });

  it.each([
    ['the user cancels', 'Workspace selection cancelled.', false],
    ['the browser has no folder access', 'This browser does not support local directory access.', true],
  ])('fails when %s, back to idle', async (_case, message, logged) => {
    const storage = new MemoryDirectory('');
    installBrowser(storage, []);
    if (logged) delete (window as { showDirectoryPicker?: unknown }).showDirectoryPicker;
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const page = browserPage();
    await expect(page.actions.openBrowserFolder()).rejects.toThrow(message);
    expect(page.state()).toMatchObject({ syncStatus: 'idle', isCloning: false, localRootHandle: null });
    expect(warn.mock.calls.some((call) => call[0] === '[workspace] Failed to open workspace:')).toBe(logged);
    // The workspace action settles either way.
    await expect(page.actions.openWorkspace()).resolves.toBeUndefined();
  });

  it('a cancelled pick leaves the open folder open and ready', async () => {
    const page = await openedBrowserFolder({ 'a.txt': 'a' });
    await page.actions.openWorkspace();
    expect(page.state()).toMatchObject({ localRootHandle: page.local, syncStatus: 'ready', isCloning: false });
  });

  it('keeps the session credentials across opens and never writes them to storage', async () => {
    const page = browserPage();
    page.actions.setBrowserSessionCredential('github-token', ' ghp_1 ');
    const local = await memoryFolder('harbor', { 'a.txt': 'a' });
    installBrowser(new MemoryDirectory(''), [local]);
    await page.actions.openWorkspace();
    expect(page.state().browserSessionCredentials).toEqual({ GITHUB_TOKEN: 'ghp_1' });
    expect(page.state().localRootHandle).toBe(local);
    expect(JSON.stringify({ ...localStorage })).not.toContain('ghp_1');
  });
});

describe('a file that reaches the folder while it opens', () => {
  it.each([
    ['the first open', false],
    ['a reopen of a copy made before', true],
  ])('is in the working copy after the first look at the disk, at %s', async (_case, reopen) => {
    // The poll's interval is driven by the test.
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
    const local = await memoryFolder('harbor', { 'a.txt': 'one', 'src/b.ts': 'let b;' });
    installBrowser(new MemoryDirectory(''), [local, local]);
    const page = browserPage();
    if (reopen) await page.actions.openBrowserFolder();
    // The file is saved just after the open has listed the folder (src/ is listed last), before anything else reads it.
    onceListed(local.children.get('src') as MemoryDirectory, () => putOnDisk(local, 'src/late.ts', 'export const late = 1;\n'));
    await page.actions.openBrowserFolder();
    const copy = page.state().opfsRootHandle as MemoryDirectory;
    const tools = await page.actions.browserWorkspaceTools();
    const events = treeEvents();

    // A look is skipped while the one before still runs: each try gives the poll another.
    const afterLooks = (check: () => Promise<void>) =>
      vi.waitFor(async () => {
        vi.advanceTimersByTime(1_500);
        await check();
      }, { timeout: 10_000 });
    await afterLooks(async () => expect(await tools.readFile('/src/late.ts')).toBe('export const late = 1;\n'));
    expect(await projectTexts(copy)).toMatchObject({ 'a.txt': 'one', 'src/b.ts': 'let b;', 'src/late.ts': 'export const late = 1;\n' });

    // Taken once: the looks after it announce only what the disk did since.
    await putOnDisk(local, 'next.txt', 'n');
    await afterLooks(async () => expect(await tools.readFile('/next.txt')).toBe('n'));
    expect(events.map(({ action, path }) => `${action} ${path}`)).toEqual(['add /src/late.ts', 'add /next.txt']);
  });
});

describe('a commit in another tab on the same copy', () => {
  it('leaves what the disk changed besides for the next look of this tab', async () => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
    const local = await memoryFolder('harbor', { 'a.txt': 'one' });
    installBrowser(new MemoryDirectory(''), [local, local]);
    const first = browserPage();
    const second = browserPage();
    await first.actions.openBrowserFolder();
    await second.actions.openBrowserFolder();
    const copy = second.state().opfsRootHandle as MemoryDirectory;
    expect(first.state().opfsRootHandle).toBe(copy);

    // Saved on disk before any look; the first tab commits, and then goes.
    await putOnDisk(local, 'late.txt', 'late');
    const shown = second.state().fileTree;
    await first.actions.commitWorkspace();
    await vi.waitFor(() => expect(second.state().fileTree).not.toBe(shown), { timeout: 10_000 });
    first.ctx.setState({ localRootHandle: null, opfsRootHandle: null });

    const tools = await second.actions.browserWorkspaceTools();
    await vi.waitFor(async () => {
      vi.advanceTimersByTime(1_500);
      expect(await tools.readFile('/late.txt')).toBe('late');
    }, { timeout: 10_000 });
    expect(await projectTexts(copy)).toEqual({ 'a.txt': 'one', 'late.txt': 'late' });
  });
});
