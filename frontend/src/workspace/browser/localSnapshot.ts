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

/** True when both entries say the same of a path (null or undefined: nothing there). */
export function sameEntry(a: SnapshotEntry | null | undefined, b: SnapshotEntry | null | undefined): boolean {
  if (!a || !b) return !a && !b;
  if (a.kind === 'directory' || b.kind === 'directory') return a.kind === b.kind;
  return a.size === b.size && a.lastModified === b.lastModified;
}
