// When the user's folder changes a path whose working copy holds a version
// of its own (an uncommitted edit, a new file, a deletion), neither side is
// dropped: the copy keeps its version, the path is marked as changed on
// disk, and a commit says what it replaces. The disk poll and the reopen of
// a folder apply the same rules.
import type { ChangeMeta } from '../types';
import { readTextIfAny, type DirectoryHandle } from './handles';
import type { CopyVersion, KeptChanges } from './keptChanges';
import { sameEntry, type LocalSnapshot, type SnapshotEntry } from './localSnapshot';

/** What the disk did at a path since it was last seen. */
export type DiskMove = 'unchanged' | 'changed' | 'gone';

/** From the entry seen then to the entry now (null: nothing at the path). */
export function diskMoveSince(seen: SnapshotEntry | null, now: SnapshotEntry | null): DiskMove {
  if (sameEntry(seen, now)) return 'unchanged';
  return now ? 'changed' : 'gone';
}

/**
 * For a record kept without the disk's entries: what the disk holds now
 * against the text the change started from (`original`; a created file
 * started from nothing on disk).
 */
export function diskMoveFromText(status: ChangeMeta['status'], original: string | undefined, diskText: string | null): DiskMove {
  if (status === 'added') return diskText === null ? 'unchanged' : 'changed';
  if (original === undefined) return 'unchanged';
  if (diskText === null) return 'gone';
  return diskText === original ? 'unchanged' : 'changed';
}

/** True when the disk's move would replace the copy's own version (null: the copy holds the disk's); both deleting the path agree. */
export function conflictsWithDisk(own: CopyVersion | null, move: DiskMove): boolean {
  if (!own || move === 'unchanged') return false;
  return !(own.kind === 'gone' && move === 'gone');
}

/** The uncommitted paths of a reopened folder that the disk changed since the copy's change: marked before, or moved since. */
export async function changedOnDiskAtReopen(
  kept: KeptChanges | null,
  uncommitted: ReadonlyMap<string, CopyVersion>,
  disk: LocalSnapshot,
  local: DirectoryHandle,
): Promise<Set<string>> {
  const changed = new Set<string>();
  if (!kept) return changed;
  for (const [path, own] of uncommitted) {
    if (kept.changedOnDiskPaths[path]) {
      changed.add(path);
      continue;
    }
    const move =
      path in kept.disk
        ? diskMoveSince(kept.disk[path], disk.get(path) ?? null)
        : diskMoveFromText(kept.changeMetaByPath[path].status, kept.originalContentByPath[path], disk.get(path)?.kind === 'file' ? await readTextIfAny(local, path) : null);
    if (conflictsWithDisk(own, move)) changed.add(path);
  }
  return changed;
}
