// Finding the working copy of a folder the user granted: the copy kept with
// the folder's own handle; else the copy an earlier version kept under the
// folder's name alone, taken over by the first folder of that name that
// agrees with it; else a new copy of its own.
import { workingCopyName } from './copyName';
import type { CopyRegistry } from './copyRegistry';
import { BRAIN_FOLDER } from './exclusions';
import { fileHandleAt, readTextIfAny, walkDirectory, type DirectoryHandle } from './handles';
import { KEPT_CHANGES_PATH, parseKeptChanges, type KeptChanges } from './keptChanges';

const BRAIN_ROOT = `/${BRAIN_FOLDER}`;

/** What a folder must hold, and must not hold, to be the folder a copy was made from. */
export interface FolderChecks {
  present: string[];
  absent: string[];
}

/**
 * A copy holds its folder's files as they were copied, with its own changes
 * over them: the folder it came from holds every file the copy took from it
 * (those it changed or deleted too) and none of the files the copy created.
 * Paths the copy last took from the disk count as the disk's.
 */
export function folderChecks(copyFiles: readonly string[], kept: KeptChanges | null): FolderChecks {
  const own = (path: string) => (kept && !kept.pulled[path] ? kept.changeMetaByPath[path]?.status : undefined);
  const present = copyFiles.filter((path) => own(path) !== 'added');
  const absent: string[] = [];
  for (const path of Object.keys(kept?.changeMetaByPath ?? {}).sort()) {
    const status = own(path);
    if (status === 'added') absent.push(path);
    else if (status === 'deleted' && !present.includes(path)) present.push(path);
  }
  return { present, absent };
}

async function childDirectory(storage: DirectoryHandle, name: string): Promise<DirectoryHandle | null> {
  try {
    return await storage.getDirectoryHandle(name);
  } catch (error) {
    const kind = (error as { name?: string } | null)?.name;
    if (kind === 'NotFoundError' || kind === 'TypeMismatchError') return null;
    throw error;
  }
}

async function folderAgrees(copy: DirectoryHandle, folder: DirectoryHandle): Promise<boolean> {
  const kept = parseKeptChanges(await readTextIfAny(copy, KEPT_CHANGES_PATH));
  const files: string[] = [];
  for await (const entry of walkDirectory(copy, '/', { keep: (entry) => entry.path !== BRAIN_ROOT })) {
    if (entry.kind === 'file') files.push(entry.path);
  }
  const { present, absent } = folderChecks(files, kept);
  for (const path of present) if (!(await fileHandleAt(folder, path))) return false;
  for (const path of absent) if (await fileHandleAt(folder, path)) return false;
  return true;
}

const sameFolder = (a: DirectoryHandle, b: DirectoryHandle) => a.isSameEntry(b).catch(() => false);

/** The working copy of `folder` in `storage`, made (and recorded in `registry`) when it has none yet. */
export async function workingCopyFor(storage: DirectoryHandle, folder: DirectoryHandle, registry: CopyRegistry): Promise<DirectoryHandle> {
  const owners = await registry.owners();
  for (const owner of owners) {
    if (owner.folderName === folder.name && (await sameFolder(owner.folder, folder))) return storage.getDirectoryHandle(owner.copyName, { create: true });
  }
  const claim = async (copyName: string) => registry.claim({ copyName, folderName: folder.name, folder });
  const taken = new Set(owners.map((owner) => owner.copyName));
  const byName = workingCopyName(folder.name);
  if (!taken.has(byName)) {
    const earlier = await childDirectory(storage, byName);
    if (!earlier || (await folderAgrees(earlier, folder))) {
      // Another page may have claimed the name meanwhile: then look again.
      if (!(await claim(byName))) return workingCopyFor(storage, folder, registry);
      return earlier ?? storage.getDirectoryHandle(byName, { create: true });
    }
    console.info(`[browser-workspace] The copy ${byName} does not agree with this folder ${folder.name}; it is kept for the folder it was made from.`);
  }
  for (let n = 2; ; n += 1) {
    const name = `${byName}-${n}`;
    if (taken.has(name) || (await childDirectory(storage, name))) continue;
    if (!(await claim(name))) return workingCopyFor(storage, folder, registry);
    return storage.getDirectoryHandle(name, { create: true });
  }
}
