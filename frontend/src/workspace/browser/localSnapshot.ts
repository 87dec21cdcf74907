// What the user's folder looked like at the last look, so that the disk poll
// and the commit notice what changed: sizes and times only, no contents.
import type { CopyExclusions } from './exclusions';
import { walkDirectory, type DirectoryHandle, type FileHandle } from './handles';

export type SnapshotEntry = { kind: 'directory' } | { kind: 'file'; size: number; lastModified: number };

/** Workspace path → entry. */
export type LocalSnapshot = Map<string, SnapshotEntry>;

export async function takeLocalSnapshot(root: DirectoryHandle, exclusions: CopyExclusions): Promise<LocalSnapshot> {
  const snapshot: LocalSnapshot = new Map();
  const walk = walkDirectory(root, '/', { keep: (entry) => !exclusions.isExcluded(entry.path, entry.kind) });
  for await (const entry of walk) {
    if (entry.kind === 'directory') {
      snapshot.set(entry.path, { kind: 'directory' });
    } else {
      const file = await (entry.handle as FileHandle).getFile();
      snapshot.set(entry.path, { kind: 'file', size: file.size, lastModified: file.lastModified });
    }
  }
  return snapshot;
}

/** True when the file at a path is new in `next` or its size or time differs. */
export function fileChanged(previous: SnapshotEntry | undefined, next: SnapshotEntry): boolean {
  if (next.kind !== 'file') return false;
  if (!previous || previous.kind !== 'file') return true;
  return previous.size !== next.size || previous.lastModified !== next.lastModified;
}
