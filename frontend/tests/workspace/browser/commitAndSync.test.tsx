// A browser folder in the page: disk changes and the agent's writes reach
// the change record through the workspace sync, and a commit writes exactly
// the changed paths back to the user's folder.
import { act } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { getWorkspaceSnapshot } from '../../../src/workspace/store';
import { folderTexts, type MemoryFile } from '../../support/memoryDirectory';
import { testRoot } from '../../support/testRoot';
import { mountWorkspaceSync } from '../../support/workspaceSyncPage';
import { installBrowser, memoryFolder, MemoryDirectory, projectTexts, treeEvents } from './harness';

const page = testRoot();

afterEach(() => {
  vi.useRealTimers();
});

async function openInPage(files: Record<string, string>) {
  const local = await memoryFolder('harbor', files);
  installBrowser(new MemoryDirectory(''), [local]);
  const actions = await mountWorkspaceSync(page);
  // Only the poll's interval is driven by the test; frames and the rest run as usual.
  vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
  await act(() => actions.openWorkspace());
  return { local, actions: actions };
}

async function nextLook() {
  await act(async () => {
    vi.advanceTimersByTime(1_500);
  });
}

function fileOf(dir: MemoryDirectory, name: string): MemoryFile {
  return dir.children.get(name) as MemoryFile;
}

describe('a browser folder in the page', () => {
  it('follows disk changes in the tree, as no change of the copy\'s', async () => {
    const { local } = await openInPage({ 'a.txt': 'one\n', 'b.txt': 'bee\n' });
    const a = fileOf(local, 'a.txt');
    a.bytes = new TextEncoder().encode('one\ntwo\n');
    a.lastModified += 1_000;
    (await local.getFileHandle('c.txt', { create: true })).bytes = new TextEncoder().encode('sea\n');
    await local.removeEntry('b.txt');

    await nextLook();
    await vi.waitFor(() => expect(getWorkspaceSnapshot().fileTree.map((node) => node.name)).toEqual(['.WorkspaceBrain', 'a.txt', 'c.txt']), { timeout: 5_000 });
    // Nothing for a commit to write: the disk has these versions already.
    const state = getWorkspaceSnapshot();
    expect(state.changeMetaByPath).toEqual({});
    expect(state.changeHistory).toEqual([]);
  });

  it('commits the agent’s writes to disk, keeps the brain out of git once, and writes nothing the second time', async () => {
    const { local, actions } = await openInPage({ 'a.txt': 'one\n', 'keep.txt': 'k\n', '.gitignore': 'dist' });
    await act(async () => {
      await (await actions.browserWorkspaceTools()).writeFile('/src/new.ts', 'export {};\n');
      await (await actions.browserWorkspaceTools()).writeFile('/a.txt', 'uno\n');
      await (await actions.browserWorkspaceTools()).deleteEntry('/keep.txt');
    });
    await vi.waitFor(() => expect(Object.keys(getWorkspaceSnapshot().changeMetaByPath).sort()).toEqual(['/a.txt', '/keep.txt', '/src/new.ts']), { timeout: 5_000 });
    expect(getWorkspaceSnapshot().changeMetaByPath['/a.txt'].lastModifiedBy).toBe('bot');

    await act(() => actions.commitWorkspace());
    expect(await folderTexts(local)).toEqual({ 'a.txt': 'uno\n', 'src/new.ts': 'export {};\n', '.gitignore': 'dist\n.WorkspaceBrain\n' });
    expect(getWorkspaceSnapshot()).toMatchObject({ changeMetaByPath: {}, changeHistory: [], originalContentByPath: {}, syncStatus: 'ready' });
    expect(getWorkspaceSnapshot().fileTree.find((node) => node.name === 'a.txt')?.status).toBe('unmodified');

    const written = new Map(Array.from(local.children).map(([name, entry]) => [name, (entry as MemoryFile).bytes]));
    await act(() => actions.commitWorkspace());
    for (const [name, bytes] of written) expect((local.children.get(name) as MemoryFile).bytes).toBe(bytes);

    // The commit's own writes are not taken for changes made on disk.
    await nextLook();
    expect(getWorkspaceSnapshot().changeMetaByPath).toEqual({});
  });

  it('takes a file the user saved on disk just before a commit at the next look, and the commit\'s own writes as none', async () => {
    const { local, actions } = await openInPage({ 'a.txt': 'one\n', '.gitignore': 'dist\n' });
    await act(async () => {
      await (await actions.browserWorkspaceTools()).writeFile('/a.txt', 'uno\n');
    });
    await vi.waitFor(() => expect(Object.keys(getWorkspaceSnapshot().changeMetaByPath)).toEqual(['/a.txt']), { timeout: 5_000 });
    // Saved on disk after the last look, before the commit: no look has seen it yet.
    (await local.getFileHandle('late.txt', { create: true })).bytes = new TextEncoder().encode('late\n');
    await act(() => actions.commitWorkspace());
    const events = treeEvents();

    const copy = getWorkspaceSnapshot().opfsRootHandle as MemoryDirectory;
    await vi.waitFor(async () => {
      await nextLook();
      expect(await (await actions.browserWorkspaceTools()).readFile('/late.txt')).toBe('late\n');
    }, { timeout: 10_000 });
    expect(events.map(({ action, path }) => `${action} ${path}`)).toEqual(['add /late.txt']);
    expect(await projectTexts(copy)).toMatchObject({ 'a.txt': 'uno\n', '.gitignore': 'dist\n', 'late.txt': 'late\n' });
    expect(getWorkspaceSnapshot().changeMetaByPath).toEqual({});
  });

  it('refuses a commit without a browser folder, and a failed commit is ready again with its record kept', async () => {
    const { local, actions } = await openInPage({ 'a.txt': 'one\n' });
    const changed = { '/a.txt': { status: 'modified', lastModifiedBy: 'bot', lastModifiedAt: '', rollbackable: true } } as const;
    await act(async () => actions.setWorkspaceState({ changeMetaByPath: changed }));
    local.getFileHandle = async () => {
      throw new DOMException('The request is not allowed.', 'NotAllowedError');
    };
    await expect(actions.commitWorkspace()).rejects.toThrow('The request is not allowed.');
    expect(getWorkspaceSnapshot()).toMatchObject({ syncStatus: 'ready', changeMetaByPath: changed });

    await act(async () => actions.setWorkspaceState({ localRootHandle: null, opfsRootHandle: null }));
    await expect(actions.commitWorkspace()).rejects.toThrow('Open a workspace before committing.');
  });
});
