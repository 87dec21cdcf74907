import { afterEach, describe, expect, it, vi } from 'vitest';

import { pullDiskChanges, startDiskPoll, type DiskRoundRecord } from '../../../src/workspace/browser/diskPoll';
import { digestOf } from '../../../src/workspace/browser/keptChanges';
import { exclusionsFor } from '../../../src/workspace/browser/exclusions';
import { takeLocalSnapshot } from '../../../src/workspace/browser/localSnapshot';
import { BrowserFolderSession } from '../../../src/workspace/browser/session';
import type { ChangeMeta } from '../../../src/workspace/types';
import { folderTexts, type MemoryFile } from '../../support/memoryDirectory';
import { memoryFolder, MemoryDirectory, onceListed, treeEvents } from './harness';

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
      { action: 'change', path: '/a.txt', content: 'one\ntwo\n', originalContent: 'one\n', source: 'human', fromDisk: true },
      { action: 'add', path: '/docs/new.md', content: '# new\n', originalContent: '', source: 'human', fromDisk: true },
      { action: 'unlink', path: '/old/b.txt', originalContent: 'bee\n', source: 'human', fromDisk: true },
      { action: 'unlink', path: '/old', originalContent: '', source: 'human', fromDisk: true },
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

describe('a file the disk changes while a look reads the folder', () => {
  it.each([
    [
      'moved away after the listing and back, with its time, before the next look',
      async (local: MemoryDirectory) => {
        const file = local.children.get('new.txt') as MemoryFile;
        onceListed(local, () => void local.children.delete('new.txt'));
        return () => void local.children.set('new.txt', file);
      },
      [[], ['add /new.txt']],
    ],
    [
      'saved again after the listing',
      async (local: MemoryDirectory) => {
        onceListed(local, () => edit(local, 'new.txt', 'saved again\n'));
        return () => undefined;
      },
      [['add /new.txt'], []],
    ],
  ])('is in the copy as the disk holds it after the next look: %s', async (_case, during, announced) => {
    const session = await sessionOver({ 'a.txt': 'one\n' });
    const local = session.localRoot as MemoryDirectory;
    await edit(local, 'new.txt', 'new\n');
    const after = await during(local);
    const events = treeEvents();
    const seen = () => events.splice(0).map((event) => `${event.action} ${event.path}`);

    await pullDiskChanges(session);
    const first = seen();
    after();
    await pullDiskChanges(session);
    expect([first, seen()]).toEqual(announced);
    expect(await folderTexts(session.copyRoot as MemoryDirectory)).toEqual(await folderTexts(local));
    await pullDiskChanges(session);
    expect(seen()).toEqual([]);
  });
});

const meta = (status: ChangeMeta['status']): ChangeMeta => ({ status, lastModifiedBy: 'bot', lastModifiedAt: '2026-01-01T00:00:00.000Z', diffStats: { added: 1, removed: 0 }, rollbackable: true });

/** A change record the round reads, and the marks it sets and forgets. */
function recordOf(statuses: Record<string, ChangeMeta['status']>, marked: string[] = []) {
  const marks: { changed: string[]; rejoined: string[] }[] = [];
  const store: DiskRoundRecord = {
    record: () => ({
      changeMetaByPath: Object.fromEntries(Object.entries(statuses).map(([path, status]) => [path, meta(status)])),
      changedOnDiskPaths: Object.fromEntries(marked.map((path) => [path, true as const])),
    }),
    markChangedOnDisk: (changed, rejoined) => marks.push({ changed, rejoined }),
  };
  return { store, marks };
}

describe('a change on disk to a path the copy changed', () => {
  it('leaves the copy\'s own version and marks the path; a path the copy took from the disk follows the disk', async () => {
    const session = await sessionOver({ 'a.txt': 'one\n', 'b.txt': 'bee\n', 'c.txt': 'sea\n', 'gone.txt': 'g\n' });
    const local = session.localRoot as MemoryDirectory;
    const copy = session.copyRoot as MemoryDirectory;
    await edit(copy, 'a.txt', 'agent\n');
    await copy.removeEntry('gone.txt');
    // The copy took b.txt from the disk at the last look.
    session.pulled.set('/b.txt', { disk: session.snapshot.get('/b.txt')!, digest: digestOf(new TextEncoder().encode('bee\n')) });
    await edit(local, 'a.txt', 'disk\n');
    await edit(local, 'b.txt', 'disk bee\n');
    await edit(local, 'c.txt', 'disk sea\n');
    await edit(local, 'gone.txt', 'disk g\n');
    const { store, marks } = recordOf({ '/a.txt': 'modified', '/b.txt': 'modified', '/gone.txt': 'deleted' });
    const events = treeEvents();

    await pullDiskChanges(session, store);

    expect(await folderTexts(copy)).toEqual({ 'a.txt': 'agent\n', 'b.txt': 'disk bee\n', 'c.txt': 'disk sea\n' });
    expect(events.map((event) => event.path)).toEqual(['/b.txt', '/c.txt']);
    expect(marks).toEqual([{ changed: ['/a.txt', '/gone.txt'], rejoined: [] }]);

    // Changed on disk again: the copy still keeps its version, and the mark is not set twice.
    await edit(local, 'a.txt', 'disk again\n');
    await pullDiskChanges(session, recordOf({ '/a.txt': 'modified' }, ['/a.txt']).store);
    expect(await folderTexts(copy)).toMatchObject({ 'a.txt': 'agent\n' });
  });

  it('keeps a folder removed on disk while it holds a file the copy made, and lets both sides\' deletions agree', async () => {
    const session = await sessionOver({ 'docs/old.md': 'old\n', 'b.txt': 'bee\n' });
    const local = session.localRoot as MemoryDirectory;
    const copy = session.copyRoot as MemoryDirectory;
    await edit(copy, 'docs/new.md', '# new\n');
    await copy.removeEntry('b.txt');
    await local.removeEntry('docs', { recursive: true });
    await local.removeEntry('b.txt');
    const { store, marks } = recordOf({ '/docs/new.md': 'added', '/b.txt': 'deleted' });
    const events = treeEvents();

    await pullDiskChanges(session, store);

    expect(await folderTexts(copy)).toEqual({ 'docs/new.md': '# new\n' });
    expect(events.map((event) => [event.action, event.path])).toEqual([
      ['unlink', '/docs/old.md'],
      ['unlink', '/b.txt'],
    ]);
    expect(marks).toEqual([{ changed: ['/docs/new.md'], rejoined: [] }]);
  });

  it('takes the disk\'s version again once the marked change went away', async () => {
    const session = await sessionOver({ 'a.txt': 'one\n', 'b.txt': 'bee\n' });
    const local = session.localRoot as MemoryDirectory;
    const copy = session.copyRoot as MemoryDirectory;
    await edit(copy, 'a.txt', 'agent\n');
    await edit(copy, 'b.txt', 'agent bee\n');
    await edit(local, 'a.txt', 'disk\n');
    await local.removeEntry('b.txt');
    await pullDiskChanges(session, recordOf({ '/a.txt': 'modified', '/b.txt': 'modified' }).store);
    expect(await folderTexts(copy)).toEqual({ 'a.txt': 'agent\n', 'b.txt': 'agent bee\n' });

    // Both changes are undone in the copy; the marks stay until the next look.
    await edit(copy, 'a.txt', 'one\n');
    await edit(copy, 'b.txt', 'bee\n');
    const { store, marks } = recordOf({}, ['/a.txt', '/b.txt']);
    const events = treeEvents();
    await pullDiskChanges(session, store);

    expect(await folderTexts(copy)).toEqual({ 'a.txt': 'disk\n' });
    expect(events).toEqual([
      { action: 'change', path: '/a.txt', content: 'disk\n', originalContent: 'one\n', source: 'human', fromDisk: true },
      { action: 'unlink', path: '/b.txt', originalContent: 'bee\n', source: 'human', fromDisk: true },
    ]);
    expect(marks).toEqual([{ changed: [], rejoined: ['/a.txt', '/b.txt'] }]);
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
