// @vitest-environment node
import { describe, expect, it } from 'vitest';

import { readTaken, refreshCopy, TAKEN_FROM_FOLDER_PATH } from '../../../src/workspace/browser/copyRefresh';
import { exclusionsFor } from '../../../src/workspace/browser/exclusions';
import type { CopyVersion } from '../../../src/workspace/browser/keptChanges';
import { folderTexts, MemoryFile } from '../../support/memoryDirectory';
import { memoryFolder, MemoryDirectory, projectTexts } from './harness';

const NONE: ReadonlyMap<string, CopyVersion> = new Map();
const bytes = (text: string) => new TextEncoder().encode(text);

async function fileIn(root: MemoryDirectory, path: string): Promise<MemoryFile> {
  const parts = path.split('/').filter(Boolean);
  let dir = root;
  for (const part of parts.slice(0, -1)) dir = await dir.getDirectoryHandle(part);
  return dir.getFileHandle(parts[parts.length - 1]);
}

/** Sets a file's bytes as a write at `at` (ms since the epoch) would leave them. */
async function setFile(root: MemoryDirectory, path: string, text: string, at: number): Promise<void> {
  const parts = path.split('/').filter(Boolean);
  let dir = root;
  for (const part of parts.slice(0, -1)) dir = await dir.getDirectoryHandle(part, { create: true });
  const file = await dir.getFileHandle(parts[parts.length - 1], { create: true });
  file.bytes = bytes(text);
  file.lastModified = at;
}

/** A folder and its copy, made once; every file of both written at `at`. */
async function madeCopy(files: Record<string, string>, at = 1_000) {
  const local = await memoryFolder('harbor', files);
  for (const path of Object.keys(files)) (await fileIn(local, path)).lastModified = at;
  const copy = new MemoryDirectory('copy');
  const exclusions = await exclusionsFor(null);
  await refreshCopy(local, copy, exclusions, NONE);
  const walk = async (dir: MemoryDirectory): Promise<void> => {
    for (const entry of dir.children.values()) {
      if (entry.kind === 'directory') await walk(entry);
      else entry.lastModified = at;
    }
  };
  await walk(copy);
  return { local, copy, exclusions, refresh: (uncommitted = NONE) => refreshCopy(local, copy, exclusions, uncommitted) };
}

describe('bringing a working copy up to date with its folder', () => {
  it('makes a new copy of every file and keeps what it took', async () => {
    const { copy } = await madeCopy({ 'a.txt': 'one', 'src/b.ts': 'let b;', 'node_modules/x/index.js': 'x' });
    expect(await projectTexts(copy)).toEqual({ 'a.txt': 'one', 'src/b.ts': 'let b;' });
    expect(Array.from((await readTaken(copy))?.keys() ?? []).sort()).toEqual(['/a.txt', '/src/b.ts']);
    expect(copy.children.get('node_modules')?.kind).toBe('directory');
  });

  it('rewrites nothing in a copy that is current, its record included', async () => {
    const { copy, refresh } = await madeCopy({ 'a.txt': 'one', 'src/b.ts': 'let b;' });
    const files = [await fileIn(copy, 'a.txt'), await fileIn(copy, 'src/b.ts'), await fileIn(copy, TAKEN_FROM_FOLDER_PATH)];
    const writes = files.map((file) => {
      let count = 0;
      const write = file.createWritable.bind(file);
      file.createWritable = async (options) => {
        count += 1;
        return write(options);
      };
      return () => count;
    });
    expect(await refresh()).toEqual({
      written: [],
      removed: [],
      keptChanged: [],
      seen: new Map([
        ['/a.txt', { kind: 'file', size: 3, lastModified: 1_000 }],
        ['/src', { kind: 'directory' }],
        ['/src/b.ts', { kind: 'file', size: 6, lastModified: 1_000 }],
      ]),
    });
    expect(writes.map((count) => count())).toEqual([0, 0, 0]);
    expect(files.map((file) => file.lastModified)).toEqual([1_000, 1_000, 1_000]);
  });

  it.each([
    // [case, the copy's file, the disk's file, what the copy holds after]
    ['the disk changed a file the copy holds as taken', { text: 'one', at: 1_000 }, { text: 'two', at: 500 }, 'two'],
    ['the copy changed it since (another tab), the disk did not', { text: 'mine', at: 2_000 }, { text: 'one', at: 1_000 }, 'mine'],
    ['the disk changed it after the copy did', { text: 'mine', at: 2_000 }, { text: 'theirs', at: 3_000 }, 'theirs'],
    ['both hold the same bytes', { text: 'same', at: 2_000 }, { text: 'same', at: 3_000 }, 'same'],
  ])('when %s', async (_case, inCopy, onDisk, after) => {
    const { local, copy, refresh } = await madeCopy({ 'a.txt': 'one' });
    await setFile(copy, 'a.txt', inCopy.text, inCopy.at);
    await setFile(local, 'a.txt', onDisk.text, onDisk.at);
    await refresh();
    expect((await projectTexts(copy))['a.txt']).toBe(after);
  });

  it('never writes over a file another tab changes while the copy is read', async () => {
    const { local, copy, refresh } = await madeCopy({ 'a.txt': 'one', 'b.txt': 'bee' });
    await setFile(local, 'a.txt', 'from disk', 500);
    const file = await fileIn(copy, 'a.txt');
    const read = file.getFile.bind(file);
    let reads = 0;
    file.getFile = async () => {
      const seen = await read();
      reads += 1;
      // Right after the refresh first read it, another tab's agent writes the file.
      if (reads === 1) {
        file.bytes = bytes('agent edit');
        file.lastModified = 2_000;
      }
      return seen;
    };
    const done = await refresh();
    expect(done.keptChanged).toEqual(['/a.txt']);
    expect(await projectTexts(copy)).toEqual({ 'a.txt': 'agent edit', 'b.txt': 'bee' });
  });

  it('removes what the disk dropped only while the copy holds it as taken; the copy’s own files stay', async () => {
    const { local, copy, refresh } = await madeCopy({ 'a.txt': 'one', 'gone/old.txt': 'old', 'edited.txt': 'e' });
    await local.removeEntry('gone', { recursive: true });
    await local.removeEntry('edited.txt');
    await setFile(copy, 'edited.txt', 'changed in the copy', 2_000);
    await setFile(copy, 'new/made.txt', 'made in the copy', 2_000);
    const done = await refresh();
    expect(done.removed.sort()).toEqual(['/gone', '/gone/old.txt']);
    expect(await projectTexts(copy)).toEqual({ 'a.txt': 'one', 'edited.txt': 'changed in the copy', 'new/made.txt': 'made in the copy' });
  });

  it('leaves the uncommitted versions and the brain folder as the copy holds them', async () => {
    const { local, copy, refresh } = await madeCopy({ 'a.txt': 'one', 'del.txt': 'd', '.WorkspaceBrain/skills/s.md': 'disk skill' });
    await setFile(copy, 'a.txt', 'uncommitted', 500);
    await copy.removeEntry('del.txt');
    await setFile(copy, '.WorkspaceBrain/skills/s.md', 'copy skill', 500);
    await setFile(copy, '.WorkspaceBrain/debug/trace.txt', 't', 500);
    await setFile(local, 'a.txt', 'disk', 3_000);
    await setFile(local, '.WorkspaceBrain/skills/s.md', 'newer disk skill', 3_000);
    const uncommitted = new Map<string, CopyVersion>([
      ['/a.txt', { kind: 'file', bytes: bytes('uncommitted') }],
      ['/del.txt', { kind: 'gone' }],
    ]);
    const { seen } = await refresh(uncommitted);
    expect(await projectTexts(copy)).toEqual({ 'a.txt': 'uncommitted', '.WorkspaceBrain/skills/s.md': 'copy skill' });
    // The folder is seen as it is, the uncommitted paths too; what the copy took leaves them out.
    expect(Object.fromEntries(seen)).toEqual({
      '/a.txt': { kind: 'file', size: 4, lastModified: 3_000 },
      '/del.txt': { kind: 'file', size: 1, lastModified: 1_000 },
      '/.WorkspaceBrain': { kind: 'directory' },
      '/.WorkspaceBrain/skills': { kind: 'directory' },
      '/.WorkspaceBrain/skills/s.md': { kind: 'file', size: 16, lastModified: 3_000 },
    });
    expect(Array.from((await readTaken(copy))?.keys() ?? [])).toEqual(['/.WorkspaceBrain/skills/s.md']);
  });

  it('brings a copy made before it kept what it took up to date as a fresh copy would be', async () => {
    const local = await memoryFolder('harbor', { 'a.txt': 'disk' });
    const copy = await memoryFolder('copy', { 'a.txt': 'stale', 'stray.txt': 's', '.WorkspaceBrain/workspace-history.sqlite': 'h' });
    (await fileIn(local, 'a.txt')).lastModified = 500;
    await refreshCopy(local, copy, await exclusionsFor(null), NONE);
    expect(await folderTexts(copy)).toMatchObject({ 'a.txt': 'disk', '.WorkspaceBrain/workspace-history.sqlite': 'h' });
    expect(await projectTexts(copy)).toEqual({ 'a.txt': 'disk', '.WorkspaceBrain/workspace-history.sqlite': 'h' });
  });
});
