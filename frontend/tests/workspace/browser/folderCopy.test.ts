// @vitest-environment node
// Which working copy a granted folder works on: its own, found by the
// folder's identity; a copy kept under the folder's name alone by an earlier
// version only for the folder that agrees with it; never another folder's.
import { describe, expect, it } from 'vitest';

import { workingCopyName } from '../../../src/workspace/browser/copyName';
import { copyRegistryFor } from '../../../src/workspace/browser/copyRegistry';
import { folderChecks, workingCopyFor } from '../../../src/workspace/browser/folderCopy';
import { KEPT_CHANGES_PATH, type KeptChanges } from '../../../src/workspace/browser/keptChanges';
import type { ChangeMeta } from '../../../src/workspace/types';
import { memoryFolder, MemoryDirectory } from './harness';

const meta = (status: ChangeMeta['status']): ChangeMeta => ({ status, lastModifiedBy: 'bot', lastModifiedAt: '2026-01-01T00:00:00.000Z', diffStats: { added: 1, removed: 0 }, rollbackable: true });

function kept(statuses: Record<string, ChangeMeta['status']>, pulled: string[] = []): KeptChanges {
  return {
    changeMetaByPath: Object.fromEntries(Object.entries(statuses).map(([path, status]) => [path, meta(status)])),
    originalContentByPath: {},
    changeHistory: [],
    pulled: Object.fromEntries(pulled.map((path) => [path, { disk: { kind: 'file', size: 1, lastModified: 1 }, digest: '1:x' }])),
    disk: {},
    changedOnDiskPaths: {},
  };
}

describe('what a folder must hold to be the folder a copy came from', () => {
  it.each([
    ['a copy without changes: every file it holds', ['/a.ts', '/src/b.ts'], null, { present: ['/a.ts', '/src/b.ts'], absent: [] }],
    ['an edited file is the folder\'s file', ['/a.ts'], kept({ '/a.ts': 'modified' }), { present: ['/a.ts'], absent: [] }],
    ['a file the copy created is not the folder\'s', ['/a.ts', '/new.md'], kept({ '/new.md': 'added' }), { present: ['/a.ts'], absent: ['/new.md'] }],
    ['a file the copy deleted is still the folder\'s', ['/a.ts'], kept({ '/gone.ts': 'deleted' }), { present: ['/a.ts', '/gone.ts'], absent: [] }],
    ['a new file the copy took from the disk is the folder\'s', ['/a.ts', '/from-disk.md'], kept({ '/from-disk.md': 'added' }, ['/from-disk.md']), { present: ['/a.ts', '/from-disk.md'], absent: [] }],
  ])('%s', (_name, files, record, checks) => {
    expect(folderChecks(files, record)).toEqual(checks);
  });
});

async function nameKeyedCopy(storage: MemoryDirectory, name: string, files: Record<string, string>): Promise<MemoryDirectory> {
  const copy = await memoryFolder(workingCopyName(name), files);
  storage.children.set(copy.name, copy);
  return copy;
}

const keptText = (statuses: Record<string, ChangeMeta['status']>) => JSON.stringify({ format: 1, ...kept(statuses) });

describe('the working copy of a granted folder', () => {
  it('is the folder\'s own, whatever other folder shares its name', async () => {
    const storage = new MemoryDirectory('');
    const registry = copyRegistryFor(storage, undefined);
    const one = await memoryFolder('proj', { 'a.ts': '1' });
    const two = await memoryFolder('proj', { 'a.ts': '2' });

    const oneCopy = await workingCopyFor(storage, one, registry);
    const twoCopy = await workingCopyFor(storage, two, registry);
    expect(oneCopy.name).toBe(workingCopyName('proj'));
    expect(twoCopy.name).toBe(`${workingCopyName('proj')}-2`);
    expect(await workingCopyFor(storage, one, registry)).toBe(oneCopy);
    expect(await workingCopyFor(storage, two, registry)).toBe(twoCopy);
    // A page of its own (a reload) finds them again by the folder.
    expect(await workingCopyFor(storage, two, copyRegistryFor(storage, undefined))).toBe(twoCopy);
  });

  it.each([
    ['holds every file the copy took from it', { 'a.ts': 'changed on disk meanwhile', 'b.ts': 'b' }, true],
    ['misses a file the copy took from its folder', { 'a.ts': 'a' }, false],
    ['misses the file the copy edited', { 'b.ts': 'b' }, false],
    ['holds the file the copy created', { 'a.ts': 'a', 'b.ts': 'b', 'new.md': 'mine' }, false],
  ])('takes over a copy kept under the folder name alone when the folder %s: %s', async (_name, files, adopted) => {
    const storage = new MemoryDirectory('');
    const registry = copyRegistryFor(storage, undefined);
    const earlier = await nameKeyedCopy(storage, 'proj', {
      'a.ts': 'edited',
      'b.ts': 'b',
      'new.md': 'new',
      [KEPT_CHANGES_PATH.slice(1)]: keptText({ '/a.ts': 'modified', '/new.md': 'added' }),
    });
    const folder = await memoryFolder('proj', files);

    const copy = await workingCopyFor(storage, folder, registry);
    expect(copy === earlier).toBe(adopted);
    if (!adopted) expect(copy.name).toBe(`${workingCopyName('proj')}-2`);
    expect(await workingCopyFor(storage, folder, registry)).toBe(copy);
  });

  it('lets only the first folder that agrees take over a copy kept under the name alone', async () => {
    const storage = new MemoryDirectory('');
    const registry = copyRegistryFor(storage, undefined);
    const earlier = await nameKeyedCopy(storage, 'proj', { 'a.ts': 'a' });
    const other = await memoryFolder('proj', { 'z.ts': 'z' });
    const home = await memoryFolder('proj', { 'a.ts': 'a' });
    const twin = await memoryFolder('proj', { 'a.ts': 'a' });

    expect((await workingCopyFor(storage, other, registry)).name).toBe(`${workingCopyName('proj')}-2`);
    expect(await workingCopyFor(storage, home, registry)).toBe(earlier);
    expect((await workingCopyFor(storage, twin, registry)).name).toBe(`${workingCopyName('proj')}-3`);
    expect(await workingCopyFor(storage, home, registry)).toBe(earlier);
  });

  it('passes over a directory that holds a copy nobody claims', async () => {
    const storage = new MemoryDirectory('');
    const registry = copyRegistryFor(storage, undefined);
    await nameKeyedCopy(storage, 'proj', { 'other.ts': 'x' });
    storage.children.set(`${workingCopyName('proj')}-2`, new MemoryDirectory(`${workingCopyName('proj')}-2`));
    const folder = await memoryFolder('proj', { 'a.ts': 'a' });

    expect((await workingCopyFor(storage, folder, registry)).name).toBe(`${workingCopyName('proj')}-3`);
  });
});
