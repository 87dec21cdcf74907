// Reopening a browser folder, a reload of the page included: the copy is
// refreshed from disk, but what was not committed (edited, created and
// deleted paths) stays, with its change record, and a commit still writes it.
// The same holds while the folder is open: a change on disk to a file the
// copy changed leaves the copy's version, marked as changed on disk.
import { act } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { executeBrowserCommand } from '../../../src/workspace/browser/browserCommands';
import { KEPT_CHANGES_PATH } from '../../../src/workspace/browser/keptChanges';
import { getWorkspaceSnapshot } from '../../../src/workspace/store';
import type { WorkspaceActions } from '../../../src/workspace/actions';
import { folderTexts, type MemoryFile } from '../../support/memoryDirectory';
import { testRoot } from '../../support/testRoot';
import { mountWorkspaceSync } from '../../support/workspaceSyncPage';
import { installBrowser, memoryFolder, MemoryDirectory } from './harness';

const page = testRoot();
const encoder = new TextEncoder();
const KEPT = KEPT_CHANGES_PATH.slice(1);

afterEach(() => {
  vi.useRealTimers();
});

const workspaceFiles = async (dir: MemoryDirectory) =>
  Object.fromEntries(Object.entries(await folderTexts(dir)).filter(([path]) => !path.startsWith('.WorkspaceBrain/')));

const statuses = () => Object.fromEntries(Object.entries(getWorkspaceSnapshot().changeMetaByPath).map(([path, meta]) => [path, meta.status]));

/** A page that opens `local` with `storage` as its private storage. */
async function openPage(local: MemoryDirectory, storage: MemoryDirectory): Promise<WorkspaceActions> {
  installBrowser(storage, [local]);
  const actions = await mountWorkspaceSync(page);
  await act(() => actions.openWorkspace());
  return actions;
}

async function openInPage(files: Record<string, string>) {
  const local = await memoryFolder('harbor', files);
  const storage = new MemoryDirectory('');
  // The disk poll's interval is driven by the test; frames and the rest run as usual.
  vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
  const actions = await openPage(local, storage);
  const copy = () => getWorkspaceSnapshot().opfsRootHandle as MemoryDirectory;
  return { local, storage, actions, copy };
}

/** The page goes away once its change record is kept; a new page opens the same folder. */
async function reload(actions: WorkspaceActions, local: MemoryDirectory, storage: MemoryDirectory): Promise<WorkspaceActions> {
  await act(() => actions.browserChangeRecordKept());
  await act(async () => page.root.render(<></>));
  return openPage(local, storage);
}

async function nextLook() {
  await act(async () => {
    vi.advanceTimersByTime(1_500);
  });
}

/**
 * The disk poll skips a look while the copy is busy (a change record being
 * kept, an undo's write), so a check that waits on a look gives it further
 * looks until it holds; with the whole suite's workers beside it the page's
 * first rounds after an open have taken over 5 s.
 */
async function afterLooks(check: () => unknown): Promise<void> {
  await vi.waitFor(async () => {
    await nextLook();
    await check();
  }, { timeout: 15_000 });
}

function changeOnDisk(local: MemoryDirectory, name: string, text: string): void {
  const file = local.children.get(name) as MemoryFile;
  file.bytes = encoder.encode(text);
  file.lastModified += 1_000;
}

async function agentWrites(actions: WorkspaceActions, writes: (tools: Awaited<ReturnType<WorkspaceActions['browserWorkspaceTools']>>) => Promise<unknown>) {
  await act(async () => {
    await writes(await actions.browserWorkspaceTools());
  });
}

describe('reopening a browser folder', () => {
  it('keeps the edited, created and deleted paths over the fresh copy, and commits them afterwards', async () => {
    const { local, storage, actions } = await openInPage({ 'a.txt': 'one\n', 'keep.txt': 'k\n', 'b.txt': 'bee\n', '.gitignore': '.env\n' });
    await agentWrites(actions, async (tools) => {
      await tools.writeFile('/src/new.ts', 'export {};\n');
      await tools.writeFile('/a.txt', 'uno\n');
      await tools.writeFile('/.env', 'TOKEN=1\n');
      await tools.deleteEntry('/keep.txt');
    });
    await vi.waitFor(() => expect(Object.keys(statuses()).sort()).toEqual(['/.env', '/a.txt', '/keep.txt', '/src/new.ts']), { timeout: 5_000 });
    const before = getWorkspaceSnapshot();

    const reopened = await reload(actions, local, storage);
    const state = getWorkspaceSnapshot();
    expect(statuses()).toEqual({ '/.env': 'added', '/a.txt': 'modified', '/keep.txt': 'deleted', '/src/new.ts': 'added' });
    expect(state.changeMetaByPath).toEqual(before.changeMetaByPath);
    expect(state.originalContentByPath['/a.txt']).toBe('one\n');
    expect(state.changeHistory.map((record) => record.path).sort()).toEqual(before.changeHistory.map((record) => record.path).sort());
    expect(await workspaceFiles(state.opfsRootHandle as MemoryDirectory)).toEqual({
      'a.txt': 'uno\n',
      'b.txt': 'bee\n',
      'src/new.ts': 'export {};\n',
      '.env': 'TOKEN=1\n',
      '.gitignore': '.env\n',
    });
    expect(state.fileTree.find((node) => node.name === 'a.txt')?.status).toBe('modified');
    // Nothing reached the user's folder yet.
    expect(await folderTexts(local)).toEqual({ 'a.txt': 'one\n', 'keep.txt': 'k\n', 'b.txt': 'bee\n', '.gitignore': '.env\n' });

    await act(() => reopened.commitWorkspace());
    expect(await folderTexts(local)).toEqual({
      'a.txt': 'uno\n',
      'b.txt': 'bee\n',
      'src/new.ts': 'export {};\n',
      '.env': 'TOKEN=1\n',
      '.gitignore': '.env\n.WorkspaceBrain\n',
    });
    expect(statuses()).toEqual({});

    // A committed record is not brought back.
    await act(() => reopened.browserChangeRecordKept());
    expect(Object.keys(await folderTexts(getWorkspaceSnapshot().opfsRootHandle as MemoryDirectory))).not.toContain(KEPT);
    await reload(reopened, local, storage);
    expect(statuses()).toEqual({});
  });

  it('keeps a folder the agent\'s commands made, empty or not, and one they removed, and a commit makes and removes them on disk', async () => {
    const { local, storage, actions } = await openInPage({ 'old/a.txt': 'a\n', 'old/deep/b.txt': 'b\n', 'keep.txt': 'k\n' });
    const run = (command: string) => act(() => actions.runBrowserCommand(command));
    expect(await run('mkdir -p empty/inner made && echo x > made/x.txt')).toBe('Wrote /made/x.txt (1 lines).');
    expect(await run('rm -r old')).toBe('');
    await vi.waitFor(() => expect(statuses()['/made/x.txt']).toBe('added'), { timeout: 5_000 });

    await reload(actions, local, storage);
    const paths: string[] = [];
    const walk = (nodes: readonly { path: string; children?: readonly unknown[] | null }[]) => nodes.forEach((node) => (paths.push(node.path), walk((node.children ?? []) as never)));
    walk(getWorkspaceSnapshot().fileTree);
    expect(paths.filter((path) => !path.startsWith('/.WorkspaceBrain')).sort()).toEqual(['/empty', '/empty/inner', '/keep.txt', '/made', '/made/x.txt']);

    await act(() => actions.commitWorkspace());
    const onDisk = (dir: MemoryDirectory, path: string) => path.split('/').reduce<MemoryDirectory | null>((at, name) => (at?.children.get(name) as MemoryDirectory | undefined) ?? null, dir);
    expect(onDisk(local, 'empty/inner')?.kind).toBe('directory');
    expect(await folderTexts(local)).toEqual({ 'keep.txt': 'k\n', 'made/x.txt': 'x\n', '.gitignore': '.WorkspaceBrain\n' });
    expect(onDisk(local, 'old')).toBeNull();
    expect(statuses()).toEqual({});
  });

  it('keeps the uncommitted version when the disk changed the same file meanwhile, marks it, and commits it only when confirmed', async () => {
    const { local, storage, actions } = await openInPage({ 'a.txt': 'one\n', 'b.txt': 'bee\n', 'c.txt': 'sea\n' });
    await agentWrites(actions, async (tools) => {
      await tools.writeFile('/a.txt', 'agent\n');
      await tools.deleteEntry('/b.txt');
      await tools.writeFile('/c.txt', 'agent sea\n');
    });
    await vi.waitFor(() => expect(Object.keys(statuses()).sort()).toEqual(['/a.txt', '/b.txt', '/c.txt']), { timeout: 5_000 });
    await act(() => actions.browserChangeRecordKept());
    changeOnDisk(local, 'a.txt', 'disk\n');
    changeOnDisk(local, 'b.txt', 'disk bee\n');

    const reopened = await reload(actions, local, storage);
    expect(statuses()).toEqual({ '/a.txt': 'modified', '/b.txt': 'deleted', '/c.txt': 'modified' });
    expect(await workspaceFiles(getWorkspaceSnapshot().opfsRootHandle as MemoryDirectory)).toEqual({ 'a.txt': 'agent\n', 'c.txt': 'agent sea\n' });
    expect(getWorkspaceSnapshot().changedOnDiskPaths).toEqual({ '/a.txt': true, '/b.txt': true });

    // Unconfirmed, the commit names what it would write over and writes nothing.
    await expect(reopened.commitWorkspace({ replacingChangedOnDisk: ['/a.txt'] })).rejects.toThrow(
      "Changed on disk since it was changed here: /b.txt. Commit to Disk writes the browser copy's version over the disk's.",
    );
    expect(await folderTexts(local)).toEqual({ 'a.txt': 'disk\n', 'b.txt': 'disk bee\n', 'c.txt': 'sea\n' });

    await act(() => reopened.commitWorkspace({ replacingChangedOnDisk: ['/a.txt', '/b.txt'] }));
    expect(await folderTexts(local)).toEqual({ 'a.txt': 'agent\n', 'c.txt': 'agent sea\n', '.gitignore': '.WorkspaceBrain\n' });
    expect(getWorkspaceSnapshot().changedOnDiskPaths).toEqual({});
  });

  it('lets a path the copy took from the disk follow the disk, unless it was edited after', async () => {
    const { local, storage, actions, copy } = await openInPage({ 'same.txt': 's\n', 'newer.txt': 'n\n', 'edited.txt': 'e\n' });
    changeOnDisk(local, 'same.txt', 's\ns2\n');
    changeOnDisk(local, 'newer.txt', 'n\nn2\n');
    changeOnDisk(local, 'edited.txt', 'e\ne2\n');
    await nextLook();
    // The copy takes the disk's versions, and they are no change of its own.
    await vi.waitFor(async () => expect(await workspaceFiles(copy())).toEqual({ 'same.txt': 's\ns2\n', 'newer.txt': 'n\nn2\n', 'edited.txt': 'e\ne2\n' }), { timeout: 5_000 });
    expect(statuses()).toEqual({});
    await agentWrites(actions, (tools) => tools.writeFile('/edited.txt', 'agent\n'));
    await vi.waitFor(() => expect(getWorkspaceSnapshot().changeMetaByPath['/edited.txt'].lastModifiedBy).toBe('bot'), { timeout: 5_000 });
    await act(() => actions.browserChangeRecordKept());
    expect(Object.keys(await folderTexts(copy()))).toContain(KEPT);
    // While the page is away the user edits two of the files again.
    changeOnDisk(local, 'newer.txt', 'n\nn2\nn3\n');
    changeOnDisk(local, 'edited.txt', 'e\ne2\ne3\n');

    await reload(actions, local, storage);
    // The disk's newest text is no change of the copy's; the agent's edit is.
    expect(statuses()).toEqual({ '/edited.txt': 'modified' });
    expect(getWorkspaceSnapshot().changeHistory.some((record) => record.path === '/newer.txt')).toBe(false);
    expect(await workspaceFiles(copy())).toEqual({ 'same.txt': 's\ns2\n', 'newer.txt': 'n\nn2\nn3\n', 'edited.txt': 'agent\n' });
  });

  it.each([
    ['not JSON', '{"format":1,'],
    ['another format', JSON.stringify({ format: 99, changeMetaByPath: { '/a.txt': { status: 'deleted' } } })],
    [
      'paths that leave the folder or records of the wrong shape',
      JSON.stringify({
        format: 1,
        changeMetaByPath: {
          '/../outside.txt': { status: 'deleted', lastModifiedBy: 'bot', lastModifiedAt: '', rollbackable: true },
          '/a.txt': { status: 'gone', lastModifiedBy: 'bot', lastModifiedAt: '', rollbackable: true },
        },
        originalContentByPath: { '/a.txt': 7 },
        changeHistory: [{ id: 1 }],
        pulled: [],
      }),
    ],
  ])('opens the folder fresh when the kept record is %s', async (_name, text) => {
    const { local, storage, actions, copy } = await openInPage({ 'a.txt': 'one\n' });
    await act(async () => {
      const brain = await copy().getDirectoryHandle('.WorkspaceBrain');
      const file = await brain.getFileHandle(KEPT.split('/')[1], { create: true });
      file.bytes = encoder.encode(text);
    });

    await reload(actions, local, storage);
    expect(statuses()).toEqual({});
    expect(getWorkspaceSnapshot().changeHistory).toEqual([]);
    expect(await workspaceFiles(copy())).toEqual({ 'a.txt': 'one\n' });
  });
});

describe('a change on disk to a file the agent changed', () => {
  it('marks nothing when the disk comes to hold the agent\'s version itself, and commits it without a question', async () => {
    const { local, actions, copy } = await openInPage({ 'a.txt': 'one\n', 'b.txt': 'bee\n' });
    await agentWrites(actions, (tools) => tools.writeFile('/a.txt', 'one\ntwo\n'));
    await vi.waitFor(() => expect(statuses()).toEqual({ '/a.txt': 'modified' }), { timeout: 5_000 });

    // Another tab on the same copy committed it: the disk now holds what the copy holds.
    changeOnDisk(local, 'a.txt', 'one\ntwo\n');
    await nextLook();
    await nextLook();
    expect(getWorkspaceSnapshot().changedOnDiskPaths).toEqual({});
    expect(await workspaceFiles(copy())).toEqual({ 'a.txt': 'one\ntwo\n', 'b.txt': 'bee\n' });
    await act(() => actions.commitWorkspace());
    expect(await folderTexts(local)).toMatchObject({ 'a.txt': 'one\ntwo\n', 'b.txt': 'bee\n' });
  });

  it('keeps the agent\'s version, marks the file across a reload, and commits over the disk only when confirmed', async () => {
    const { local, storage, actions, copy } = await openInPage({ 'a.txt': 'one\n', 'b.txt': 'bee\n' });
    await agentWrites(actions, (tools) => tools.writeFile('/a.txt', 'one\ntwo\nthree\nfour\n'));
    await vi.waitFor(() => expect(getWorkspaceSnapshot().changeMetaByPath['/a.txt']?.diffStats).toEqual({ added: 3, removed: 0 }), { timeout: 5_000 });

    changeOnDisk(local, 'a.txt', 'one\nfrom disk\n');
    await afterLooks(() => expect(getWorkspaceSnapshot().changedOnDiskPaths).toEqual({ '/a.txt': true }));
    expect(await workspaceFiles(copy())).toEqual({ 'a.txt': 'one\ntwo\nthree\nfour\n', 'b.txt': 'bee\n' });
    expect(getWorkspaceSnapshot().changeMetaByPath['/a.txt']).toMatchObject({ status: 'modified', lastModifiedBy: 'bot', diffStats: { added: 3, removed: 0 } });

    // A new page finds the mark with the kept record.
    const reopened = await reload(actions, local, storage);
    expect(getWorkspaceSnapshot().changedOnDiskPaths).toEqual({ '/a.txt': true });
    expect(await workspaceFiles(copy())).toMatchObject({ 'a.txt': 'one\ntwo\nthree\nfour\n' });

    await expect(reopened.commitWorkspace()).rejects.toThrow('Changed on disk since it was changed here: /a.txt.');
    expect(await folderTexts(local)).toEqual({ 'a.txt': 'one\nfrom disk\n', 'b.txt': 'bee\n' });
    await act(() => reopened.commitWorkspace({ replacingChangedOnDisk: ['/a.txt'] }));
    expect(await folderTexts(local)).toEqual({ 'a.txt': 'one\ntwo\nthree\nfour\n', 'b.txt': 'bee\n', '.gitignore': '.WorkspaceBrain\n' });
    expect(getWorkspaceSnapshot().changedOnDiskPaths).toEqual({});
  });

  it('tells a record kept without the disk\'s entries by the text each change started from', async () => {
    const { local, storage, actions, copy } = await openInPage({ 'a.txt': 'one\n', 'b.txt': 'bee\n', 'c.txt': 'sea\n' });
    await agentWrites(actions, async (tools) => {
      await tools.writeFile('/a.txt', 'agent\n');
      await tools.writeFile('/b.txt', 'agent bee\n');
      await tools.writeFile('/new.txt', 'new\n');
    });
    await vi.waitFor(() => expect(Object.keys(statuses()).sort()).toEqual(['/a.txt', '/b.txt', '/new.txt']), { timeout: 5_000 });
    await act(() => actions.browserChangeRecordKept());
    // The record as an earlier version kept it.
    const file = (await ((await copy().getDirectoryHandle('.WorkspaceBrain')) as MemoryDirectory).getFileHandle(KEPT.split('/')[1])) as MemoryFile;
    const { disk: _disk, changedOnDiskPaths: _marks, ...earlier } = JSON.parse(new TextDecoder().decode(file.bytes));
    file.bytes = encoder.encode(JSON.stringify(earlier));
    changeOnDisk(local, 'a.txt', 'disk\n');
    (await local.getFileHandle('new.txt', { create: true })).bytes = encoder.encode('theirs\n');

    await reload(actions, local, storage);
    expect(getWorkspaceSnapshot().changedOnDiskPaths).toEqual({ '/a.txt': true, '/new.txt': true });
    expect(await workspaceFiles(copy())).toEqual({ 'a.txt': 'agent\n', 'b.txt': 'agent bee\n', 'c.txt': 'sea\n', 'new.txt': 'new\n' });
  });

  it('lets the copy follow the disk again once the agent\'s change is undone', async () => {
    const { local, actions, copy } = await openInPage({ 'a.txt': 'one\n' });
    await agentWrites(actions, (tools) => tools.writeFile('/a.txt', 'agent\n'));
    await vi.waitFor(() => expect(getWorkspaceSnapshot().changeMetaByPath['/a.txt']).toBeDefined(), { timeout: 5_000 });
    changeOnDisk(local, 'a.txt', 'disk\n');
    await afterLooks(() => expect(getWorkspaceSnapshot().changedOnDiskPaths).toEqual({ '/a.txt': true }));

    await act(() => actions.undoLatestChangeForPath('/a.txt'));
    await vi.waitFor(() => expect(getWorkspaceSnapshot().changeMetaByPath['/a.txt']).toBeUndefined(), { timeout: 5_000 });
    await afterLooks(async () => expect(await workspaceFiles(copy())).toEqual({ 'a.txt': 'disk\n' }));
    expect(getWorkspaceSnapshot().changedOnDiskPaths).toEqual({});
  });

  it('undoes the move of a binary file with its bytes, from the folder on disk', async () => {
    const png = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0xff, 0xfe, 0x80, 0xc3];
    const { local, actions, copy } = await openInPage({ 'a.txt': 'one\n' });
    (await local.getFileHandle('logo.png', { create: true })).bytes = Uint8Array.from(png);
    await afterLooks(async () => expect(copy().children.has('logo.png')).toBe(true));
    await agentWrites(actions, (tools) => executeBrowserCommand('mv logo.png moved.png', tools, { getState: getWorkspaceSnapshot }));
    await vi.waitFor(() => expect(statuses()).toEqual({ '/logo.png': 'deleted', '/moved.png': 'added' }), { timeout: 5_000 });
    await act(() => actions.undoLatestChangeForPath('/logo.png'));
    await vi.waitFor(() => expect(getWorkspaceSnapshot().changeMetaByPath['/logo.png']).toBeUndefined(), { timeout: 5_000 });
    // The working copy takes the file back from the folder on disk at its next look.
    await afterLooks(() => expect(copy().children.has('logo.png')).toBe(true));
    const bytes = (copy().children.get('logo.png') as MemoryFile).bytes;
    expect(Array.from(bytes)).toEqual(png);
  });
});
