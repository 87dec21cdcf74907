// Reading and writing a folder granted to the page (the user's folder or its
// working copy in the browser's private storage) by workspace path. Every
// path is normalised first and can never name anything outside the folder.
import { escapesWorkspace, FILE_NOT_FOUND } from '../tools/resolvePath';

/** The parts of a File System Access directory handle the page uses. */
export interface DirectoryHandle {
  readonly kind: 'directory';
  readonly name: string;
  getDirectoryHandle(name: string, options?: { create?: boolean }): Promise<DirectoryHandle>;
  getFileHandle(name: string, options?: { create?: boolean }): Promise<FileHandle>;
  removeEntry(name: string, options?: { recursive?: boolean }): Promise<void>;
  entries(): AsyncIterableIterator<[string, DirectoryHandle | FileHandle]>;
  /** True when both handles name the same entry on disk (or in the private storage). */
  isSameEntry(other: DirectoryHandle | FileHandle): Promise<boolean>;
}

export interface FileHandle {
  readonly kind: 'file';
  readonly name: string;
  getFile(): Promise<File>;
  createWritable(options?: { keepExistingData?: boolean }): Promise<{ write(data: unknown): Promise<void>; close(): Promise<void> }>;
}

export type EntryKind = 'file' | 'directory';

export interface WalkedEntry {
  /** Workspace path: one leading "/", no trailing slash. */
  path: string;
  name: string;
  kind: EntryKind;
  handle: DirectoryHandle | FileHandle;
}

export const DIRECTORY_NOT_FOUND = 'Directory not found.';

/** Entries handled between two yields to the page in a long walk. */
const WALK_SLICE = 200;

/**
 * The segments of a workspace path: backslashes read as slashes, repeated
 * slashes and "." segments dropped. A ".." segment is refused, so no path
 * given by anyone can reach past the folder.
 */
export function workspaceSegments(path: string): string[] {
  const segments: string[] = [];
  for (const segment of String(path ?? '').replace(/\\/g, '/').split('/')) {
    if (segment === '' || segment === '.') continue;
    if (segment === '..' || segment.includes('\0')) throw new Error(escapesWorkspace(path));
    segments.push(segment);
  }
  return segments;
}

/** The normalised workspace path ("/" for the folder itself). */
export function normalizedWorkspacePath(path: string): string {
  return `/${workspaceSegments(path).join('/')}`;
}

function isMissing(error: unknown): boolean {
  const name = (error as { name?: string } | null)?.name;
  return name === 'NotFoundError' || name === 'TypeMismatchError';
}

/** The folder at the segments; null when a segment is missing (or creates them with `create`). */
async function folderAt(root: DirectoryHandle, segments: readonly string[], create: boolean): Promise<DirectoryHandle | null> {
  let dir = root;
  for (const segment of segments) {
    try {
      dir = await dir.getDirectoryHandle(segment, { create });
    } catch (error) {
      if (!create && isMissing(error)) return null;
      throw error;
    }
  }
  return dir;
}

export async function directoryAt(root: DirectoryHandle, path: string, options: { create?: boolean } = {}): Promise<DirectoryHandle | null> {
  return folderAt(root, workspaceSegments(path), options.create === true);
}

export async function ensureDirectory(root: DirectoryHandle, path: string): Promise<DirectoryHandle> {
  return (await folderAt(root, workspaceSegments(path), true)) as DirectoryHandle;
}

function splitFilePath(path: string): { parent: string[]; name: string } {
  const segments = workspaceSegments(path);
  const name = segments.pop();
  if (!name) throw new Error(FILE_NOT_FOUND);
  return { parent: segments, name };
}

/** The file handle at a path, or null when there is none. */
export async function fileHandleAt(root: DirectoryHandle, path: string): Promise<FileHandle | null> {
  const { parent, name } = splitFilePath(path);
  const dir = await folderAt(root, parent, false);
  if (!dir) return null;
  try {
    return await dir.getFileHandle(name);
  } catch (error) {
    if (isMissing(error)) return null;
    throw error;
  }
}

/** The file at a path, or null when there is none (its size and time without reading it). */
export async function fileAt(root: DirectoryHandle, path: string): Promise<File | null> {
  const handle = await fileHandleAt(root, path);
  return handle ? handle.getFile() : null;
}

export async function readBytes(root: DirectoryHandle, path: string): Promise<Uint8Array> {
  const file = await fileAt(root, path);
  if (!file) throw new Error(FILE_NOT_FOUND);
  return new Uint8Array(await file.arrayBuffer());
}

export async function readText(root: DirectoryHandle, path: string): Promise<string> {
  return new TextDecoder().decode(await readBytes(root, path));
}

/** The file's text, or null when there is none. */
export async function readTextIfAny(root: DirectoryHandle, path: string): Promise<string | null> {
  const file = await fileAt(root, path);
  return file ? new TextDecoder().decode(await file.arrayBuffer()) : null;
}

/** Writes the whole file, creating it and its folders. */
export async function writeBytes(root: DirectoryHandle, path: string, data: Uint8Array | string): Promise<void> {
  const { parent, name } = splitFilePath(path);
  const dir = (await folderAt(root, parent, true)) as DirectoryHandle;
  const handle = await dir.getFileHandle(name, { create: true });
  const writable = await handle.createWritable();
  await writable.write(data);
  await writable.close();
}

export const writeText = (root: DirectoryHandle, path: string, text: string) => writeBytes(root, path, text);

/** Removes a file or folder; false when there was nothing there. The folder itself is never removed. */
export async function removePath(root: DirectoryHandle, path: string, options: { recursive?: boolean } = {}): Promise<boolean> {
  const segments = workspaceSegments(path);
  const name = segments.pop();
  if (!name) throw new Error(escapesWorkspace(path));
  const dir = await folderAt(root, segments, false);
  if (!dir) return false;
  try {
    await dir.removeEntry(name, { recursive: options.recursive === true });
    return true;
  } catch (error) {
    if (isMissing(error)) return false;
    throw error;
  }
}

/** Removes the folder at a path only while it is empty; true when it went, false when it holds anything, is no folder or is gone. */
export async function removeEmptyFolder(root: DirectoryHandle, path: string): Promise<boolean> {
  const segments = workspaceSegments(path);
  const name = segments.pop();
  if (!name) throw new Error(escapesWorkspace(path));
  const dir = await folderAt(root, segments, false);
  if (!dir) return false;
  let folder: DirectoryHandle;
  try {
    folder = await dir.getDirectoryHandle(name);
  } catch (error) {
    if (isMissing(error)) return false;
    throw error;
  }
  for await (const entry of folder.entries()) if (entry) return false;
  try {
    // Without `recursive` the removal itself fails on a folder something was put in meanwhile.
    await dir.removeEntry(name);
    return true;
  } catch (error) {
    if (isMissing(error) || (error as { name?: string } | null)?.name === 'InvalidModificationError') return false;
    throw error;
  }
}

/** The folders above the file at a path that are missing, rooted, nearest the file first. */
export async function missingFolders(root: DirectoryHandle, path: string): Promise<string[]> {
  const segments = workspaceSegments(path);
  segments.pop();
  const missing: string[] = [];
  let dir = root;
  for (let index = 0; index < segments.length; index += 1) {
    if (missing.length === 0) {
      try {
        dir = await dir.getDirectoryHandle(segments[index]);
        continue;
      } catch (error) {
        if (!isMissing(error)) throw error;
      }
    }
    missing.push(`/${segments.slice(0, index + 1).join('/')}`);
  }
  return missing.reverse();
}

/** Removes every entry of a folder, keeping the folder. */
export async function emptyDirectory(dir: DirectoryHandle): Promise<void> {
  const names: string[] = [];
  for await (const [name] of dir.entries()) names.push(name);
  for (const name of names) await dir.removeEntry(name, { recursive: true });
}

/** The entries of the folder at a path, unsorted; fails with "Directory not found." when there is none. */
export async function listDirectory(root: DirectoryHandle, path: string): Promise<WalkedEntry[]> {
  const base = normalizedWorkspacePath(path);
  const dir = await directoryAt(root, base);
  if (!dir) throw new Error(DIRECTORY_NOT_FOUND);
  const out: WalkedEntry[] = [];
  for await (const [name, handle] of dir.entries()) {
    out.push({ path: base === '/' ? `/${name}` : `${base}/${name}`, name, kind: handle.kind, handle });
  }
  return out;
}

/** Lets the page breathe between slices of a long walk. */
export function yieldToPage(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

export interface WalkOptions {
  /** Entries for which this answers false are skipped, and folders not entered. */
  keep?: (entry: WalkedEntry) => boolean;
}

/** Every entry under the folder at `from`, parents before their children. */
export async function* walkDirectory(root: DirectoryHandle, from = '/', options: WalkOptions = {}): AsyncGenerator<WalkedEntry> {
  const start = await directoryAt(root, from);
  if (!start) return;
  const pending: { dir: DirectoryHandle; path: string }[] = [{ dir: start, path: normalizedWorkspacePath(from) }];
  let seen = 0;
  while (pending.length > 0) {
    const { dir, path } = pending.shift() as { dir: DirectoryHandle; path: string };
    for await (const [name, handle] of dir.entries()) {
      const entry: WalkedEntry = { path: path === '/' ? `/${name}` : `${path}/${name}`, name, kind: handle.kind, handle };
      if (options.keep && !options.keep(entry)) continue;
      yield entry;
      if (handle.kind === 'directory') pending.push({ dir: handle, path: entry.path });
      seen += 1;
      if (seen % WALK_SLICE === 0) await yieldToPage();
    }
  }
}

/** Moves a file or folder by copying it to `to` and removing `from`; an empty folder moves as an empty folder. */
export async function movePath(root: DirectoryHandle, from: string, to: string): Promise<void> {
  const source = normalizedWorkspacePath(from);
  const destination = normalizedWorkspacePath(to);
  const file = await fileAt(root, source);
  if (file) {
    await writeBytes(root, destination, new Uint8Array(await file.arrayBuffer()));
  } else {
    if (!(await directoryAt(root, source))) throw new Error(FILE_NOT_FOUND);
    await ensureDirectory(root, destination);
    for await (const entry of walkDirectory(root, source)) {
      const moved = `${destination}${entry.path.slice(source.length)}`;
      if (entry.kind === 'directory') await ensureDirectory(root, moved);
      else await writeBytes(root, moved, new Uint8Array(await (await (entry.handle as FileHandle).getFile()).arrayBuffer()));
    }
  }
  await removePath(root, source, { recursive: true });
}
