// Following changes the user makes to the folder on disk while it is open
// in the browser: a look every 1,500 ms that copies what changed into the
// working copy and announces each change to the store, except over a version
// the copy holds of its own, which stays and is marked as changed on disk.
import type { WorkspaceState } from '../types';
import { conflictsWithDisk, diskMoveSince, type DiskMove } from './diskConflicts';
import { announceTreeChange } from './events';
import { ensureDirectory, fileAt, readTextIfAny, removePath, writeBytes } from './handles';
import { digestOf, ownVersionAt } from './keptChanges';
import { takeLocalSnapshot, type SnapshotEntry } from './localSnapshot';
import type { BrowserFolderSession } from './session';

export const DISK_POLL_MS = 1_500;

/** What a look at the disk needs of the store: the change record, and a way to mark paths changed on disk. */
export interface DiskRoundRecord {
  record(): Pick<WorkspaceState, 'changeMetaByPath' | 'changedOnDiskPaths'>;
  /** Marks `changed` as changed on disk and forgets the marks of `rejoined`, which follow the disk again. */
  markChangedOnDisk(changed: string[], rejoined: string[]): void;
}

/** A folder with no change record: the disk's changes all reach the copy. */
const NO_RECORD: DiskRoundRecord = {
  record: () => ({ changeMetaByPath: {}, changedOnDiskPaths: {} }),
  markChangedOnDisk: () => undefined,
};

const depth = (path: string) => path.split('/').length;
const isAtOrUnder = (path: string, base: string) => path === base || path.startsWith(`${base}/`);

/**
 * One look at the disk: the copy takes every change since the last snapshot,
 * which the new one replaces. A change on disk to a path whose copy holds a
 * version of its own leaves that version in place and marks the path; a
 * marked path whose change went away (undone, reverted) takes the disk's
 * version again.
 */
export async function pullDiskChanges(session: BrowserFolderSession, store: DiskRoundRecord = NO_RECORD): Promise<void> {
  const { localRoot, copyRoot } = session;
  const previous = session.snapshot;
  const next = await takeLocalSnapshot(localRoot, session.exclusions);
  const { changeMetaByPath, changedOnDiskPaths } = store.record();
  const rejoined = Object.keys(changedOnDiskPaths).filter((path) => !changeMetaByPath[path]);
  const changedOnDisk = new Set<string>();
  const sameBytesOnDisk = async (path: string, bytes: Uint8Array) => {
    const file = await fileAt(localRoot, path);
    return !!file && file.size === bytes.length && digestOf(new Uint8Array(await file.arrayBuffer())) === digestOf(bytes);
  };
  const keepsOwnVersion = async (path: string, move: DiskMove): Promise<boolean> => {
    if (!changeMetaByPath[path] || move === 'unchanged') return false;
    const own = await ownVersionAt(copyRoot, path, session.pulled.get(path));
    if (!conflictsWithDisk(own, move)) return false;
    // The disk now holds the copy's own version (another tab on the copy committed it): the copy keeps it, unmarked.
    if (own?.kind === 'file' && move === 'changed' && (await sameBytesOnDisk(path, own.bytes))) return true;
    if (!changedOnDiskPaths[path]) changedOnDisk.add(path);
    return true;
  };
  const announceRemoval = async (path: string, wasFile: boolean) => {
    const before = wasFile ? await readTextIfAny(copyRoot, path) : null;
    await removePath(copyRoot, path, { recursive: true });
    session.pulled.set(path, { disk: null, digest: null });
    announceTreeChange({ action: 'unlink', path, originalContent: before ?? '', source: 'human', fromDisk: true });
  };

  for (const [path, entry] of next) {
    if (entry.kind === 'directory' && !previous.has(path)) await ensureDirectory(copyRoot, path);
  }
  for (const [path, entry] of next) {
    if (entry.kind !== 'file') continue;
    const move = rejoined.includes(path) ? 'changed' : diskMoveSince(previous.get(path) ?? null, entry);
    if (move === 'unchanged' || (await keepsOwnVersion(path, move))) continue;
    // The new snapshot holds what the copy took: a file gone since the listing is seen as gone, and one changed
    // since as the version read, so that whatever comes after is a change at the next look.
    const file = await fileAt(localRoot, path);
    if (!file) {
      next.delete(path);
      continue;
    }
    const took: SnapshotEntry = { kind: 'file', size: file.size, lastModified: file.lastModified };
    next.set(path, took);
    const bytes = new Uint8Array(await file.arrayBuffer());
    const before = await readTextIfAny(copyRoot, path);
    await writeBytes(copyRoot, path, bytes);
    session.pulled.set(path, { disk: took, digest: digestOf(bytes) });
    announceTreeChange({
      action: previous.has(path) ? 'change' : 'add',
      path,
      content: new TextDecoder().decode(bytes),
      originalContent: before ?? '',
      source: 'human',
      fromDisk: true,
    });
  }
  // Deepest first, so a removed folder's files are announced before the folder goes; a folder that
  // holds a version of the copy's own stays with it.
  const gone = Array.from(previous.keys())
    .filter((path) => !next.has(path))
    .sort((a, b) => depth(b) - depth(a));
  const kept: string[] = [];
  for (const path of gone) {
    const inside = Object.keys(changeMetaByPath).filter((changed) => changed !== path && isAtOrUnder(changed, path));
    let keeps = await keepsOwnVersion(path, 'gone');
    for (const changed of inside) if (!kept.includes(changed) && (await keepsOwnVersion(changed, 'gone'))) kept.push(changed);
    keeps ||= inside.some((changed) => kept.includes(changed));
    if (keeps) {
      kept.push(path);
      continue;
    }
    await announceRemoval(path, previous.get(path)?.kind === 'file');
  }
  // A rejoined path the disk no longer has leaves the copy too.
  for (const path of rejoined) {
    if (next.has(path) || previous.has(path)) continue;
    if (await fileAt(copyRoot, path)) await announceRemoval(path, true);
  }
  // Marked before the new snapshot is kept, so the kept record never holds the new entry without the mark.
  if (changedOnDisk.size > 0 || rejoined.length > 0) store.markChangedOnDisk(Array.from(changedOnDisk), rejoined);
  session.snapshot = next;
}

/**
 * Looks at the disk every `intervalMs` while `isOpen` holds; a look is
 * skipped while the previous one (or a commit) still runs. Answers the stop
 * function; the poll also stops by itself once `isOpen` says the folder closed.
 */
export function startDiskPoll(
  session: BrowserFolderSession,
  isOpen: () => 'open' | 'paused' | 'closed',
  intervalMs = DISK_POLL_MS,
  store: DiskRoundRecord = NO_RECORD,
): () => void {
  const timer = setInterval(() => {
    const state = isOpen();
    if (state === 'closed') {
      clearInterval(timer);
      return;
    }
    if (state === 'paused' || session.busy) return;
    session
      .exclusive(() => pullDiskChanges(session, store))
      .catch((error) => console.warn('[browser-workspace] failed to sync local folder changes:', error));
  }, intervalMs);
  return () => clearInterval(timer);
}
