import { describe, expect, it } from 'vitest';

import { symbolIndex } from '../../../src/symbols/indexManager';
import { createBrowserWorkspaceTools, FOLDER_CHANGED } from '../../../src/workspace/browser/browserTools';
import { readText, removePath, workspaceSegments, writeText } from '../../../src/workspace/browser/handles';
import { defaultWorkspaceState } from '../../../src/workspace/defaults';
import { folderTexts } from '../../support/memoryDirectory';
import { memoryFolder, MemoryDirectory, openedBrowserFolder, projectTexts, treeEvents } from './harness';

const ESCAPES = (path: string) => `Path cannot escape the workspace: "${path}".`;

describe('paths stay inside the folder', () => {
  it.each([
    ['src/a.ts', ['src', 'a.ts']],
    ['/src//a.ts/', ['src', 'a.ts']],
    ['\\src\\.\\a.ts', ['src', 'a.ts']],
  ])('%s is %j', (path, segments) => {
    expect(workspaceSegments(path)).toEqual(segments);
  });

  it.each(['../outside.txt', 'src/../../x', '/a/..', '..'])('%s is refused by every operation', async (path) => {
    const outer = await memoryFolder('outer', { 'root/in.txt': 'in', 'outside.txt': 'secret' });
    const root = await outer.getDirectoryHandle('root');
    expect(() => workspaceSegments(path)).toThrow(ESCAPES(path));
    await expect(readText(root, path)).rejects.toThrow(ESCAPES(path));
    await expect(writeText(root, path, 'x')).rejects.toThrow(ESCAPES(path));
    await expect(removePath(root, path, { recursive: true })).rejects.toThrow(ESCAPES(path));
    expect(await folderTexts(outer)).toEqual({ 'root/in.txt': 'in', 'outside.txt': 'secret' });
  });

  it('the folder itself can never be removed', async () => {
    const root = await memoryFolder('root', { 'a.txt': 'a' });
    await expect(removePath(root, '/', { recursive: true })).rejects.toThrow(ESCAPES('/'));
    await expect(removePath(root, '', { recursive: true })).rejects.toThrow(ESCAPES(''));
  });
});

describe('the browser workspace tools', () => {
  it.each([
    ['readFile', (t: Tools) => t.readFile('/a.txt')],
    ['writeFile', (t: Tools) => t.writeFile('/a.txt', 'x')],
    ['deleteEntry', (t: Tools) => t.deleteEntry('/a.txt')],
    ['listDir', (t: Tools) => t.listDir('/')],
    ['searchCode', (t: Tools) => t.searchCode('a')],
    ['reviewWorkspaceDiffs', (t: Tools) => t.reviewWorkspaceDiffs()],
    ['sendTerminalInput', (t: Tools) => t.sendTerminalInput('s', 'y')],
    ['publishPreview', (t: Tools) => t.publishPreview()],
  ])('%s without an open copy fails with "No workspace open."', async (_name, call) => {
    const tools = createBrowserWorkspaceTools({ getState: () => defaultWorkspaceState(), exclusions: () => null });
    await expect(call(tools)).rejects.toThrow('No workspace open.');
  });

  it.each([
    ['a protected brain file', (t: Tools) => t.readFile('/.WorkspaceBrain/workspace-history.sqlite')],
    ['a file under .git', (t: Tools) => t.readFile('/.git/HEAD')],
    ['a path the policy hides', (t: Tools) => t.readFile('/secret/key.txt')],
    ['the reserved debug folder', (t: Tools) => t.readFile('/_debugauto/log.txt')],
    ['a missing file', (t: Tools) => t.readFile('/nope.txt')],
    ['a write to a hidden path', (t: Tools) => t.writeFile('/secret/key.txt', 'x')],
    ['a write under node_modules', (t: Tools) => t.writeFile('/node_modules/x.js', 'x')],
    ['a terminal read', (t: Tools) => t.readTerminalSession('s')],
    ['a terminal stop', (t: Tools) => t.stopTerminalSession('s')],
    ['publishing a preview', (t: Tools) => t.publishPreview()],
  ])('%s fails with its text', async (name, call) => {
    const page = await openedBrowserFolder({ 'a.txt': 'a\n', 'secret/key.txt': 'k', '_debugauto/log.txt': 'l' });
    page.actions.setWorkspaceState({ aiFilePolicy: { ...page.state().aiFilePolicy, hiddenPaths: ['/secret'] } });
    const expected = name.startsWith('a terminal')
      ? 'No live terminal session is available in Browser Mode.'
      : name === 'publishing a preview'
        ? 'Preview publishing is no longer available from Browser Mode. Use @PoweredByKestrevo for hosted preview builds.'
        : name.includes('hid')
          ? 'Hidden from the agent by the user.'
          : 'File not found.';
    await expect(call(await page.actions.browserWorkspaceTools())).rejects.toThrow(expected);
    expect(page.local.children.get('secret')).toBeDefined();
  });

  it('writes the copy, announcing the write before and after, with UTF-8 byte counts', async () => {
    const page = await openedBrowserFolder({ 'a.txt': 'old\n' });
    const tools = await page.actions.browserWorkspaceTools();
    const before: unknown[] = [];
    window.addEventListener('vantor:before-write', (event) => before.push((event as CustomEvent).detail), { once: true });
    const events = treeEvents();
    expect(await tools.writeFile('/a.txt', 'né\n')).toEqual({ bytesWritten: 4, existed: true });
    expect(await tools.writeFile('deep/new.txt', 'n', { source: 'human' })).toEqual({ bytesWritten: 1, existed: false });
    expect(before).toEqual([{ path: '/a.txt', originalContent: 'old\n' }]);
    expect(events).toEqual([
      { action: 'change', path: '/a.txt', content: 'né\n', originalContent: 'old\n', source: 'bot', bytesWritten: 4 },
      { action: 'add', path: '/deep/new.txt', content: 'n', originalContent: '', source: 'human', bytesWritten: 1, createdFolders: ['/deep'] },
    ]);
    expect(symbolIndex.reindexSavedFile).toHaveBeenCalledWith('/a.txt', 'né\n');
    expect(await tools.readFile('/a.txt')).toBe('né\n');
    expect(await folderTexts(page.local)).toEqual({ 'a.txt': 'old\n' });
  });

  it('writes a path the .gitignore names, and keeps it out of listings', async () => {
    const page = await openedBrowserFolder({ '.gitignore': '.env\n' });
    const tools = await page.actions.browserWorkspaceTools();
    await tools.writeFile('/.env', 'KEY=1\n');
    expect(await tools.readFile('/.env')).toBe('KEY=1\n');
    expect((await tools.listDir('/')).split('\n').slice(2)).toEqual(['dir: .WorkspaceBrain', 'file: .gitignore']);
  });

  it('lists a folder without what the agent may not see, and frames reads', async () => {
    const page = await openedBrowserFolder({ '.gitignore': 'dist', 'src/b.ts': 'b', 'src/a.ts': 'a\n', 'dist/x.js': 'x', 'notes.md': 'n', 'hidden/h': 'h' });
    page.actions.setWorkspaceState({ aiFilePolicy: { ...page.state().aiFilePolicy, hiddenPaths: ['/hidden'] } });
    const tools = await page.actions.browserWorkspaceTools();
    const heading = (path: string) => `Current snapshot. Complete listing for ${path}. Re-run only after file tree changes or for a different directory.`;
    expect(await tools.listDir('/')).toBe([heading('/'), '', 'dir: .WorkspaceBrain', 'dir: src', 'file: .gitignore', 'file: notes.md'].join('\n'));
    expect(await tools.listDir('/src')).toBe([heading('/src'), '', 'file: a.ts', 'file: b.ts'].join('\n'));
    await tools.createFolder('/empty');
    expect(await tools.listDir('/empty')).toBe([heading('/empty'), '', '(empty directory)'].join('\n'));
    expect(await tools.readFile('/src/a.ts', { bounded: true })).toMatch(/^Current snapshot\. Exact content for \/src\/a\.ts\.\nExact block ID: editable_block_id_\w{6}\nFile: \/src\/a\.ts\n\na$/);
  });

  it('edits through the shared engine under the "Browser Mode" label', async () => {
    const page = await openedBrowserFolder({ 'a.ts': 'x\ny\nx\n' });
    const tools = await page.actions.browserWorkspaceTools();
    const twice = await tools.editFile('/a.ts', 'x', 'z');
    expect(twice.applied).toBe(false);
    expect(twice.message).toContain('Exact anchored block matched 2 locations. Browser Mode did not write.');
    const once = await tools.editFile('/a.ts', 'y', 'why');
    expect(once.applied).toBe(true);
    expect(await tools.readFile('/a.ts')).toBe('x\nwhy\nx\n');
    const created = await tools.editFile('/b.ts', '', 'new\n', undefined, { mode: 'new_file' });
    expect(created.applied).toBe(true);
    expect(await tools.readFile('/b.ts')).toBe('new\n');
  });

  const bom = [0xef, 0xbb, 0xbf];
  const bytesOf = (text: string) => Array.from(new TextEncoder().encode(text));
  it.each([
    ['CRLF line endings', bytesOf('one\r\ntwo\r\nthree\r\n'), 'two', 'TWO\nand more', bytesOf('one\r\nTWO\r\nand more\r\nthree\r\n')],
    ['a byte order mark', [...bom, ...bytesOf('# Title\nbody\n')], '# Title', '# New title', [...bom, ...bytesOf('# New title\nbody\n')]],
    ['both', [...bom, ...bytesOf('a\r\nb\r\n')], 'a', 'A', [...bom, ...bytesOf('A\r\nb\r\n')]],
    ['mostly LF', bytesOf('a\nb\nc\r\n'), 'b', 'B', bytesOf('a\nB\nc\n')],
  ])('an edit keeps the file\'s %s', async (_, before, search, replacement, after) => {
    const page = await openedBrowserFolder({});
    const tools = await page.actions.browserWorkspaceTools();
    const copy = page.state().opfsRootHandle as MemoryDirectory;
    (await copy.getFileHandle('doc.md', { create: true })).bytes = Uint8Array.from(before);
    expect((await tools.editFile('/doc.md', search, replacement)).applied).toBe(true);
    expect(Array.from(await tools.readBytes('/doc.md'))).toEqual(after);
  });

  it('refuses to edit a file whose bytes are no UTF-8 text, and leaves it as it was', async () => {
    const page = await openedBrowserFolder({});
    const tools = await page.actions.browserWorkspaceTools();
    const copy = page.state().opfsRootHandle as MemoryDirectory;
    // "café" in Latin-1: the é is one byte, 0xe9.
    const latin1 = Uint8Array.from([...bytesOf('caf'), 0xe9, 0x0a]);
    (await copy.getFileHandle('menu.txt', { create: true })).bytes = latin1;
    await expect(tools.editFile('/menu.txt', 'caf', 'tea')).rejects.toThrow('/menu.txt is not UTF-8 text. The file tools edit text files only; nothing was changed.');
    expect(Array.from(await tools.readBytes('/menu.txt'))).toEqual(Array.from(latin1));
  });

  it('deletes from the copy; deleteEntry announces the removal, of a folder each file with its text and then the folder', async () => {
    const page = await openedBrowserFolder({ 'a.txt': 'a\n', 'dir/b.txt': 'b', 'c.txt': 'c' });
    const tools = await page.actions.browserWorkspaceTools();
    const events = treeEvents();
    await tools.deleteFile('/c.txt');
    await tools.deleteEntry('/a.txt');
    await tools.deleteEntry('/dir', { recursive: true });
    expect(events).toEqual([
      { action: 'unlink', path: '/a.txt', originalContent: 'a\n', source: 'browser-command' },
      { action: 'unlink', path: '/dir/b.txt', originalContent: 'b', source: 'browser-command' },
      { action: 'unlinkDir', path: '/dir', source: 'browser-command', copyFolder: true },
    ]);
    expect(Object.keys(await projectTexts(page.copy))).toEqual([]);
    await expect(tools.deleteEntry('/a.txt')).rejects.toThrow('File not found.');
  });

  it('searches the copy and reviews its changes', async () => {
    const page = await openedBrowserFolder({ 'src/a.ts': 'const Alpha = 1;\nconst beta = 2;\n', 'package-lock.json': '{}', 'README.md': 'alpha docs\n' });
    const tools = await page.actions.browserWorkspaceTools();
    const code = await tools.searchCode('alpha', 20, '/src', 1, false, false);
    expect(code.observation).toMatchObject({ kind: 'workspace.query', matchCount: 1, files: [{ path: '/src/a.ts', ranges: [{ start: 1, end: 2 }] }] });
    expect(code.text).toContain('/src/a.ts:1');
    expect((await tools.searchCode('^const [a-z]', 20, '', 0, true, true)).observation).toMatchObject({ matchCount: 1 });
    expect((await tools.searchProse({ query: 'alpha' })).observation).toMatchObject({ matchCount: 1, files: [{ path: '/README.md' }] });
    const lock = await tools.searchVovovediBatch([{ path: '/package-lock.json', query: '*' }]);
    expect(lock.text).toContain('This file is a generated artifact');

    expect(await tools.reviewWorkspaceDiffs()).toBe('No current workspace changes.');
    await tools.writeFile('/src/a.ts', 'const Alpha = 1;\nconst gamma = 3;\n');
    page.actions.setWorkspaceState({
      changeMetaByPath: { '/src/a.ts': { status: 'modified', lastModifiedBy: 'bot', lastModifiedAt: '', diffStats: { added: 1, removed: 1 }, rollbackable: true } },
      originalContentByPath: { '/src/a.ts': 'const Alpha = 1;\nconst beta = 2;\n' },
    });
    expect(await tools.reviewWorkspaceDiffs({ path: 'src/a.ts' })).toBe(
      ['Workspace Diffs', '- /src/a.ts modified +1 -1', '', '### /src/a.ts', '--- a/src/a.ts', '+++ b/src/a.ts', '@@ -1,2 +1,2 @@', ' const Alpha = 1;', '-const beta = 2;', '+const gamma = 3;'].join('\n'),
    );
    // A binary file's change is told as binary, with its size, and no lines.
    page.actions.setWorkspaceState({
      changeMetaByPath: { '/logo.png': { status: 'added', lastModifiedBy: 'bot', lastModifiedAt: '', diffStats: { added: 0, removed: 0, binary: { before: null, after: 40016 } }, rollbackable: true } },
      originalContentByPath: { '/logo.png': '' },
    });
    expect(await tools.reviewWorkspaceDiffs({ path: 'logo.png' })).toBe(
      ['Workspace Diffs', '- /logo.png added binary 39.1 KB', '', '### /logo.png', 'Binary file /logo.png added (binary 39.1 KB); no lines to compare.'].join('\n'),
    );
  });
});

type Tools = ReturnType<typeof createBrowserWorkspaceTools>;
void MemoryDirectory;

describe('tools held to one folder', () => {
  it('refuse every call once another folder is open, and never touch the new folder', async () => {
    const alpha = await memoryFolder('alpha', { 'main.js': 'function b() {}\n' });
    const beta = await memoryFolder('beta', { 'main.js': 'function b() {}\n' });
    let state = { ...defaultWorkspaceState(), projectName: 'app', opfsRootHandle: alpha as unknown };
    const tools = createBrowserWorkspaceTools({ getState: () => state as never, exclusions: () => null });
    const held = tools.pinned();
    expect(held.isActive()).toBe(true);
    expect(await held.readFile('/main.js')).toContain('function b');
    state = { ...state, opfsRootHandle: beta };
    expect(held.isActive()).toBe(false);
    await expect(held.editFile('/main.js', 'function b', 'function /*edited in A*/ b')).rejects.toThrow(FOLDER_CHANGED);
    await expect(held.readFile('/main.js')).rejects.toThrow(FOLDER_CHANGED);
    expect(await folderTexts(beta)).toEqual({ 'main.js': 'function b() {}\n' });
    expect(await folderTexts(alpha)).toEqual({ 'main.js': 'function b() {}\n' });
    // The unheld tools follow the folder open now.
    expect(tools.isActive()).toBe(true);
  });
});
