// Bringing a folder's working copy up to date with the folder when it is
// opened again, while other pages may work in the copy: only the files that
// differ are written, each in one swap, and nothing is emptied first, so a
// page reading the copy meanwhile never finds a file missing or half made.
// The copy remembers the digest of what it took from the folder for each
// path; a file whose bytes no longer match that was changed in the copy
// (an edit of another page, recorded or not yet), and it stays unless the
// folder changed the file after the copy did. A file the folder no longer
// has goes only while the copy still holds it as taken. The copy's own
// uncommitted versions and its brain folder are never touched. The one
// listing of the folder it works from is handed back as the local snapshot,
// so whatever reaches the folder after it is a change at the next look.
import { BRAIN_FOLDER, UNIVERSALLY_IGNORED_DIRECTORIES, type CopyExclusions } from './exclusions';
import {
  ensureDirectory,
  fileAt,
  readTextIfAny,
  removeEmptyFolder,
  removePath,
  walkDirectory,
  writeBytes,
  type DirectoryHandle,
  type FileHandle,
  type WalkedEntry,
} from './handles';
import { digestOf, type CopyVersion } from './keptChanges';
import type { LocalSnapshot } from './localSnapshot';

const BRAIN_ROOT = `/${BRAIN_FOLDER}`;
const BRAIN_DEBUG = `${BRAIN_ROOT}/debug`;
/** Where the copy keeps what it took from the folder: workspace path → digest of the bytes. */
export const TAKEN_FROM_FOLDER_PATH = `${BRAIN_ROOT}/taken-from-folder.json`;
const FORMAT = 1;

const isAtOrUnder = (path: string, base: string) => path === base || path.startsWith(`${base}/`);
const depth = (path: string) => path.split('/').length;

/** What the copy took from the folder, by path; null for a copy made before it kept this. */
export async function readTaken(copy: DirectoryHandle): Promise<Map<string, string> | null> {
  const text = await readTextIfAny(copy, TAKEN_FROM_FOLDER_PATH);
  if (!text) return null;
  try {
    const raw = JSON.parse(text) as { format?: unknown; files?: unknown };
    if (raw?.format !== FORMAT || typeof raw.files !== 'object' || raw.files === null || Array.isArray(raw.files)) return null;
    return new Map(Object.entries(raw.files as Record<string, unknown>).filter((entry): entry is [string, string] => typeof entry[1] === 'string'));
  } catch {
    return null;
  }
}

async function writeTaken(copy: DirectoryHandle, taken: ReadonlyMap<string, string>): Promise<void> {
  const files = Object.fromEntries([...taken].sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0)));
  await writeBytes(copy, TAKEN_FROM_FOLDER_PATH, JSON.stringify({ format: FORMAT, files }));
}

const sameMap = (a: ReadonlyMap<string, string> | null, b: ReadonlyMap<string, string>) =>
  !!a && a.size === b.size && [...b].every(([path, digest]) => a.get(path) === digest);

/**
 * What a refresh did: the paths it wrote and removed, those it left as another page changed them, and the folder as
 * it listed it (the uncommitted paths included), each file's entry that of the bytes it compared.
 */
export interface CopyRefresh {
  written: string[];
  removed: string[];
  keptChanged: string[];
  seen: LocalSnapshot;
}

/**
 * Brings the copy up to date with `local` (run it while no other page refreshes the copy): the paths of `uncommitted`
 * (and all under them) keep the copy's version, the brain folder keeps the copy's files.
 */
export async function refreshCopy(
  local: DirectoryHandle,
  copy: DirectoryHandle,
  exclusions: CopyExclusions,
  uncommitted: ReadonlyMap<string, CopyVersion>,
): Promise<CopyRefresh> {
  const before = await readTaken(copy);
  const taken = new Map(before ?? []);
  const held = Array.from(uncommitted.keys());
  const isHeld = (path: string) => held.some((base) => isAtOrUnder(path, base));
  const onDisk = new Set<string>();
  const emptyFolders: string[] = [];
  const done: CopyRefresh = { written: [], removed: [], keptChanged: [], seen: new Map() };
  // What the copy holds, listed once (a lookup per path would walk its folders again for every file).
  const inCopy = new Map<string, WalkedEntry>();
  for await (const entry of walkDirectory(copy, '/')) inCopy.set(entry.path, entry);

  const walk = walkDirectory(local, '/', {
    keep: (entry) => {
      if (!exclusions.isExcluded(entry.path, entry.kind)) return true;
      if (!isHeld(entry.path) && entry.kind === 'directory' && UNIVERSALLY_IGNORED_DIRECTORIES.has(entry.name)) emptyFolders.push(entry.path);
      return false;
    },
  });
  for await (const entry of walk) {
    if (entry.kind === 'directory') done.seen.set(entry.path, { kind: 'directory' });
    const diskFile = entry.kind === 'file' ? await (entry.handle as FileHandle).getFile() : null;
    if (diskFile) done.seen.set(entry.path, { kind: 'file', size: diskFile.size, lastModified: diskFile.lastModified });
    // An uncommitted path is only seen: the copy keeps its own version.
    if (isHeld(entry.path)) continue;
    onDisk.add(entry.path);
    const mine = inCopy.get(entry.path);
    if (!diskFile) {
      if (mine?.kind === 'directory') continue;
      if (mine) await removePath(copy, entry.path);
      await ensureDirectory(copy, entry.path);
      continue;
    }
    const diskBytes = new Uint8Array(await diskFile.arrayBuffer());
    const diskDigest = digestOf(diskBytes);
    const copyFile = mine?.kind === 'file' ? await (mine.handle as FileHandle).getFile() : null;
    if (!copyFile) {
      if (mine?.kind === 'directory') {
        // A folder the copy made where the folder has a file: left to the copy unless it is empty.
        if (!(await removeEmptyFolder(copy, entry.path))) {
          done.keptChanged.push(entry.path);
          continue;
        }
      }
      await writeBytes(copy, entry.path, diskBytes);
      taken.set(entry.path, diskDigest);
      done.written.push(entry.path);
      continue;
    }
    // The brain folder's files are the copy's own: the folder's are taken only where the copy has none.
    if (isAtOrUnder(entry.path, BRAIN_ROOT)) continue;
    const copyDigest = digestOf(new Uint8Array(await copyFile.arrayBuffer()));
    if (copyDigest === diskDigest) {
      taken.set(entry.path, diskDigest);
      continue;
    }
    // A copy from before the digests were kept holds everything as taken.
    const asTaken = before === null || taken.get(entry.path) === copyDigest;
    if (!asTaken && diskFile.lastModified <= copyFile.lastModified) {
      // Changed in the copy after the folder last changed it: the copy's version stays.
      done.keptChanged.push(entry.path);
      continue;
    }
    // Written only while the copy still holds what it held when read: a page that changed it meanwhile keeps its change.
    const now = await fileAt(copy, entry.path);
    if (!now || now.lastModified !== copyFile.lastModified || now.size !== copyFile.size || digestOf(new Uint8Array(await now.arrayBuffer())) !== copyDigest) {
      done.keptChanged.push(entry.path);
      continue;
    }
    await writeBytes(copy, entry.path, diskBytes);
    taken.set(entry.path, diskDigest);
    done.written.push(entry.path);
  }
  for (const path of emptyFolders) await ensureDirectory(copy, path);

  // What the folder no longer has leaves the copy while the copy holds it as taken (a copy from before
  // the digests were kept holds everything as taken); the copy's brain and uncommitted versions stay.
  const folders: string[] = [];
  const files: WalkedEntry[] = [];
  for (const entry of inCopy.values()) {
    if (onDisk.has(entry.path) || isAtOrUnder(entry.path, BRAIN_ROOT) || isHeld(entry.path)) continue;
    if (entry.kind === 'file') files.push(entry);
    else if (!emptyFolders.includes(entry.path)) folders.push(entry.path);
  }
  for (const entry of files) {
    const file = await (entry.handle as FileHandle).getFile();
    const digest = digestOf(new Uint8Array(await file.arrayBuffer()));
    if (before !== null && taken.get(entry.path) !== digest) {
      done.keptChanged.push(entry.path);
      continue;
    }
    await removePath(copy, entry.path);
    taken.delete(entry.path);
    done.removed.push(entry.path);
  }
  for (const folder of folders.sort((a, b) => depth(b) - depth(a))) {
    if (held.some((base) => isAtOrUnder(base, folder))) continue;
    if (await removeEmptyFolder(copy, folder)) done.removed.push(folder);
  }
  for (const path of Array.from(taken.keys())) if (!onDisk.has(path) && !done.keptChanged.includes(path)) taken.delete(path);

  await removePath(copy, BRAIN_DEBUG, { recursive: true });
  if (!sameMap(before, taken)) await writeTaken(copy, taken);
  return done;
}
