// @vitest-environment node
// The rules by which a change on disk meets a path whose working copy holds
// a version of its own: what the disk did, and whether the copy keeps its
// version (and marks the path) or takes the disk's.
import { describe, expect, it } from 'vitest';

import { conflictsWithDisk, diskMoveFromText, diskMoveSince, type DiskMove } from '../../../src/workspace/browser/diskConflicts';
import type { CopyVersion } from '../../../src/workspace/browser/keptChanges';
import type { SnapshotEntry } from '../../../src/workspace/browser/localSnapshot';
import type { ChangeMeta } from '../../../src/workspace/types';

const file = (size: number, lastModified = 1): SnapshotEntry => ({ kind: 'file', size, lastModified });
const folder: SnapshotEntry = { kind: 'directory' };

describe('what the disk did at a path since it was seen', () => {
  it.each<[string, SnapshotEntry | null, SnapshotEntry | null, DiskMove]>([
    ['the same file', file(3), file(3), 'unchanged'],
    ['a new size', file(3), file(4), 'changed'],
    ['a new time', file(3, 1), file(3, 2), 'changed'],
    ['removed', file(3), null, 'gone'],
    ['created', null, file(3), 'changed'],
    ['never there', null, null, 'unchanged'],
    ['still a folder', folder, folder, 'unchanged'],
    ['a folder become a file', folder, file(1), 'changed'],
  ])('%s', (_name, seen, now, move) => {
    expect(diskMoveSince(seen, now)).toBe(move);
  });

  it.each<[string, ChangeMeta['status'], string | undefined, string | null, DiskMove]>([
    ['a created file the disk has none of', 'added', '', null, 'unchanged'],
    ['a created file the disk made too', 'added', '', 'theirs', 'changed'],
    ['an edit whose start the disk still holds', 'modified', 'one\n', 'one\n', 'unchanged'],
    ['an edit whose start the disk changed', 'modified', 'one\n', 'two\n', 'changed'],
    ['an edit whose file the disk removed', 'modified', 'one\n', null, 'gone'],
    ['a deletion of a file the disk changed', 'deleted', 'one\n', 'two\n', 'changed'],
    ['an edit with no known start', 'modified', undefined, 'two\n', 'unchanged'],
  ])('by the text a change started from (a record kept without the disk entries): %s', (_name, status, original, diskText, move) => {
    expect(diskMoveFromText(status, original, diskText)).toBe(move);
  });
});

describe('whether the copy keeps its own version over the disk', () => {
  const edited: CopyVersion = { kind: 'file', bytes: new TextEncoder().encode('agent') };
  const deleted: CopyVersion = { kind: 'gone' };
  it.each<[string, CopyVersion | null, DiskMove, boolean]>([
    ['the copy holds the disk\'s version', null, 'changed', false],
    ['the disk did nothing', edited, 'unchanged', false],
    ['the disk changed an edited file', edited, 'changed', true],
    ['the disk removed an edited file', edited, 'gone', true],
    ['the disk changed a file the copy deleted', deleted, 'changed', true],
    ['both removed the file', deleted, 'gone', false],
  ])('%s', (_name, own, move, keeps) => {
    expect(conflictsWithDisk(own, move)).toBe(keeps);
  });
});
