// The record files of a browser folder's history in its working copy: small
// JSON files under `.WorkspaceBrain/chats/`, one folder per chat, named by
// keys that any file system takes, read, written over whole and removed.
import { asCopyRoot, BRAIN_FOLDER, type CopyRoot } from './historyFile';

export const CHATS_FOLDER = 'chats';
/** The folder of the chats, one folder each. */
export const THREADS = 'threads';
/** The folder of the marks of deleted chats. */
export const DELETED = 'deleted';

interface LockManagerLike {
  request<T>(name: string, work: () => Promise<T>): Promise<T>;
}

/** The name of a working copy: its directory's name, or null for anything else. */
export function copyName(copy: unknown): string | null {
  const name = (copy as { name?: unknown } | null)?.name;
  return typeof name === 'string' && name ? name : null;
}

/** Runs `work` while no other page of the browser works on the copy's record files (at once without Web Locks). */
export function acrossPages<T>(root: CopyRoot, work: () => Promise<T>): Promise<T> {
  const locks = (globalThis.navigator as { locks?: LockManagerLike } | undefined)?.locks;
  const name = copyName(root);
  if (!locks || typeof locks.request !== 'function' || !name) return work();
  return locks.request(`quorvex-chats:${name}`, work);
}

/** The part of FileSystemDirectoryHandle the record files need (listing included). */
export interface RecordFolder extends CopyRoot {
  keys?(): AsyncIterable<string>;
}

const isNotFound = (error: unknown) => (error as { name?: string } | null)?.name === 'NotFoundError';
const isTypeMismatch = (error: unknown) => (error as { name?: string } | null)?.name === 'TypeMismatchError';

/** A file name part for an id: letters, digits and "-" as they are, every other byte as "_" and two hex digits. */
export function fileKey(id: string): string {
  let out = '';
  for (const byte of new TextEncoder().encode(id)) {
    const isPlain = (byte >= 48 && byte <= 57) || (byte >= 65 && byte <= 90) || (byte >= 97 && byte <= 122) || byte === 45;
    out += isPlain ? String.fromCharCode(byte) : `_${byte.toString(16).padStart(2, '0')}`;
  }
  return out;
}

/** The id a file key was made of; null for a name no key makes. */
export function idOfKey(key: string): string | null {
  if (!/^(?:[A-Za-z0-9-]|_[0-9a-f]{2})+$/.test(key)) return null;
  const bytes: number[] = [];
  for (let i = 0; i < key.length; i += 1) {
    if (key[i] === '_') {
      bytes.push(parseInt(key.slice(i + 1, i + 3), 16));
      i += 2;
    } else bytes.push(key.charCodeAt(i));
  }
  return new TextDecoder().decode(new Uint8Array(bytes));
}

/** The folder at `names` under the copy's brain folder's chats folder; null when it does not exist and `create` is false. */
export async function recordFolder(root: unknown, names: readonly string[], create: boolean): Promise<RecordFolder | null> {
  let folder: RecordFolder = asCopyRoot(root);
  for (const name of [BRAIN_FOLDER, CHATS_FOLDER, ...names]) {
    try {
      folder = (await folder.getDirectoryHandle(name, { create })) as RecordFolder;
    } catch (error) {
      if (!create && (isNotFound(error) || isTypeMismatch(error))) return null;
      throw error;
    }
  }
  return folder;
}

/** The file's JSON value; null when there is no such file or it does not hold JSON (an unfinished write of an old browser). */
export async function readRecord(folder: RecordFolder, name: string): Promise<unknown> {
  let text: string;
  try {
    text = new TextDecoder().decode(await (await (await folder.getFileHandle(name)).getFile()).arrayBuffer());
  } catch (error) {
    if (isNotFound(error) || isTypeMismatch(error)) return null;
    throw error;
  }
  try {
    return JSON.parse(text);
  } catch {
    console.warn('[history] Skipping a record file that holds no JSON:', name);
    return null;
  }
}

export async function hasFile(folder: RecordFolder, name: string): Promise<boolean> {
  try {
    await folder.getFileHandle(name);
    return true;
  } catch (error) {
    if (isNotFound(error) || isTypeMismatch(error)) return false;
    throw error;
  }
}

/** Writes the value as the file's whole content (the browser swaps the new content in when the write closes). */
export async function writeRecord(folder: RecordFolder, name: string, value: unknown): Promise<void> {
  const bytes = new TextEncoder().encode(JSON.stringify(value));
  const writable = await (await folder.getFileHandle(name, { create: true })).createWritable();
  try {
    await writable.write(bytes);
  } catch (error) {
    await writable.abort?.().catch(() => undefined);
    throw error;
  }
  await writable.close();
}

/** Removes the entry (a folder with everything in it); a missing one is no failure. */
export async function removeRecord(folder: RecordFolder, name: string): Promise<void> {
  try {
    await folder.removeEntry(name, { recursive: true });
  } catch (error) {
    if (!isNotFound(error)) throw error;
  }
}

/** The names of the folder's entries. */
export async function entryNames(folder: RecordFolder): Promise<string[]> {
  const names: string[] = [];
  if (typeof folder.keys !== 'function') return names;
  for await (const name of folder.keys()) names.push(name);
  return names;
}
