import { afterEach, describe, expect, it, vi } from 'vitest';

import { pullDiskChanges, startDiskPoll } from '../../../src/workspace/browser/diskPoll';
import { exclusionsFor } from '../../../src/workspace/browser/exclusions';
import { takeLocalSnapshot } from '../../../src/workspace/browser/localSnapshot';
import { BrowserFolderSession } from '../../../src/workspace/browser/session';
import { folderTexts, type MemoryFile } from '../../support/memoryDirectory';
import { memoryFolder, MemoryDirectory, treeEvents } from './harness';

afterEach(() => {
  vi.useRealTimers();
});

async function sessionOver(files: Record<string, string>, gitignore: string | null = null) {
  const local = await memoryFolder('harbor', files);
  const copy = await memoryFolder('copy', files);
  const exclusions = await exclusionsFor(gitignore);
  return new BrowserFolderSession(local, copy, exclusions, await takeLocalSnapshot(local, exclusions));
}

async function edit(dir: MemoryDirectory, path: string, text: string) {
  const parts = path.split('/');
  let folder = dir;
  for (const part of parts.slice(0, -1)) folder = await folder.getDirectoryHandle(part, { create: true });
  const file = (await folder.getFileHandle(parts[parts.length - 1], { create: true })) as MemoryFile;
  file.bytes = new TextEncoder().encode(text);
  file.lastModified += 1_000;
}

describe('pulling changes made on disk', () => {
  it('copies new, changed and removed paths into the copy and announces each as the user’s', async () => {
    const session = await sessionOver({ 'a.txt': 'one\n', 'old/b.txt': 'bee\n', 'same.txt': 's' });
    const local = session.localRoot as MemoryDirectory;
    await edit(local, 'a.txt', 'one\ntwo\n');
    await edit(local, 'docs/new.md', '# new\n');
    await local.removeEntry('old', { recursive: true });
    const events = treeEvents();

    await pullDiskChanges(session);

    expect(await folderTexts(session.copyRoot as MemoryDirectory)).toEqual({ 'a.txt': 'one\ntwo\n', 'docs/new.md': '# new\n', 'same.txt': 's' });
    expect(events).toEqual([
      { action: 'change', path: '/a.txt', content: 'one\ntwo\n', originalContent: 'one\n', source: 'human' },
      { action: 'add', path: '/docs/new.md', content: '# new\n', originalContent: '', source: 'human' },
      { action: 'unlink', path: '/old/b.txt', originalContent: 'bee\n', source: 'human' },
      { action: 'unlink', path: '/old', originalContent: '', source: 'human' },
    ]);

    // Nothing changed since: nothing is announced.
    await pullDiskChanges(session);
    expect(events).toHaveLength(4);
  });

  it('reads a file only when its size or time changed, and never what the exclusions leave out', async () => {
    const session = await sessionOver({ 'a.txt': 'one', 'dist/x.js': 'x' }, 'dist\n');
    const local = session.localRoot as MemoryDirectory;
    const file = (await local.getFileHandle('a.txt')) as MemoryFile;
    file.bytes = new TextEncoder().encode('two');
    await edit(local, 'dist/x.js', 'changed');
    const events = treeEvents();
    await pullDiskChanges(session);
    expect(events).toEqual([]);
  });
});

describe('the disk poll', () => {
  it('never starts a look while the previous one runs, and stops once the folder closes', async () => {
    vi.useFakeTimers();
    const session = await sessionOver({ 'a.txt': 'one' });
    const local = session.localRoot as MemoryDirectory;
    let release: () => void = () => undefined;
    const gate = new Promise<void>((resolve) => {
      release = resolve;
    });
    const looks = vi.fn();
    const entries = local.entries.bind(local);
    local.entries = async function* () {
      looks();
      await gate;
      yield* entries();
    };
    let open: 'open' | 'closed' = 'open';
    startDiskPoll(session, () => open, 1_500);

    await vi.advanceTimersByTimeAsync(1_500 * 4);
    expect(looks).toHaveBeenCalledTimes(1);
    release();
    await vi.advanceTimersByTimeAsync(1_500);
    expect(looks).toHaveBeenCalledTimes(2);

    open = 'closed';
    await vi.advanceTimersByTimeAsync(1_500 * 3);
    expect(looks).toHaveBeenCalledTimes(2);
    expect(vi.getTimerCount()).toBe(0);
  });
});
