// A new look at the user's folder for an open session after the folder was
// written to (a commit of this tab's or of another tab on the same copy):
// where the folder no longer matches the last look, its new entry is taken
// only where the copy holds what the folder holds there. Anything else the
// folder changed meanwhile stays as last seen, so the next disk look copies it.
import type { CopyExclusions } from './exclusions';
import { directoryAt, fileAt, walkDirectory, type DirectoryHandle, type FileHandle } from './handles';
import { sameEntry, type LocalSnapshot, type SnapshotEntry } from './localSnapshot';

function sameBytes(a: Uint8Array, b: Uint8Array): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i += 1) if (a[i] !== b[i]) return false;
  return true;
}

async function copyHolds(copy: DirectoryHandle, path: string, disk: File): Promise<boolean> {
  const mine = await fileAt(copy, path);
  if (!mine || mine.size !== disk.size) return false;
  return sameBytes(new Uint8Array(await mine.arrayBuffer()), new Uint8Array(await disk.arrayBuffer()));
}

/**
 * The folder as the copy holds it: `previous` moved on only where the copy agrees with the folder now, or where
 * `ownWrite` names a path the folder was written at that the copy never holds alike (the commit's .gitignore line).
 */
export async function snapshotAsCopied(
  local: DirectoryHandle,
  copy: DirectoryHandle,
  exclusions: CopyExclusions,
  previous: LocalSnapshot,
  ownWrite: (path: string) => boolean = () => false,
): Promise<LocalSnapshot> {
  const next: LocalSnapshot = new Map();
  const walk = walkDirectory(local, '/', { keep: (entry) => !exclusions.isExcluded(entry.path, entry.kind) });
  for await (const entry of walk) {
    const seen = previous.get(entry.path);
    let now: SnapshotEntry = { kind: 'directory' };
    let agrees: boolean;
    if (entry.kind === 'directory') {
      agrees = sameEntry(seen, now) || !!(await directoryAt(copy, entry.path));
    } else {
      const file = await (entry.handle as FileHandle).getFile();
      now = { kind: 'file', size: file.size, lastModified: file.lastModified };
      agrees = sameEntry(seen, now) || ownWrite(entry.path) || (await copyHolds(copy, entry.path, file));
    }
    if (agrees) next.set(entry.path, now);
    else if (seen) next.set(entry.path, seen);
  }
  // What the folder no longer has stays as seen while the copy still has it: the next look removes it there too.
  for (const [path, seen] of previous) {
    if (next.has(path)) continue;
    const inCopy = seen.kind === 'directory' ? await directoryAt(copy, path) : await fileAt(copy, path);
    if (inCopy) next.set(path, seen);
  }
  return next;
}
