// The history file in a browser folder's working copy: its bytes read,
// written over, kept aside when it cannot be used, and deleted.

export const BRAIN_FOLDER = '.WorkspaceBrain';
export const HISTORY_FILE = 'workspace-history.sqlite';
export const CORRUPT_FILE = `${HISTORY_FILE}.corrupt`;

/** The part of FileSystemDirectoryHandle the history file needs. */
export interface CopyRoot {
  getDirectoryHandle(name: string, options?: { create?: boolean }): Promise<CopyRoot>;
  getFileHandle(name: string, options?: { create?: boolean }): Promise<CopyFile>;
  removeEntry(name: string, options?: { recursive?: boolean }): Promise<void>;
}

export interface CopyFile {
  getFile(): Promise<Blob>;
  createWritable(): Promise<{ write(data: Uint8Array): Promise<void>; close(): Promise<void>; abort?(): Promise<void> }>;
}

const isNotFound = (error: unknown) => (error as { name?: string } | null)?.name === 'NotFoundError';

export function asCopyRoot(root: unknown): CopyRoot {
  const handle = root as Partial<CopyRoot> | null;
  if (!handle || typeof handle.getDirectoryHandle !== 'function') throw new Error('The browser folder has no working copy.');
  return handle as CopyRoot;
}

async function brainFolder(root: CopyRoot, create: boolean): Promise<CopyRoot | null> {
  try {
    return await root.getDirectoryHandle(BRAIN_FOLDER, { create });
  } catch (error) {
    if (!create && isNotFound(error)) return null;
    throw error;
  }
}

/** The file's bytes; null when there is no file. */
export async function readHistoryBytes(root: CopyRoot, name = HISTORY_FILE): Promise<Uint8Array | null> {
  const folder = await brainFolder(root, false);
  if (!folder) return null;
  let file: CopyFile;
  try {
    file = await folder.getFileHandle(name);
  } catch (error) {
    if (isNotFound(error)) return null;
    throw error;
  }
  return new Uint8Array(await (await file.getFile()).arrayBuffer());
}

/** What tells one state of the file from another without reading it: its time and size ("none" without a file). */
export async function historyStamp(root: CopyRoot): Promise<string> {
  const folder = await brainFolder(root, false);
  if (!folder) return 'none';
  try {
    const file = (await (await folder.getFileHandle(HISTORY_FILE)).getFile()) as Blob & { lastModified?: number };
    return `${file.lastModified ?? 0}:${file.size}`;
  } catch (error) {
    if (isNotFound(error)) return 'none';
    throw error;
  }
}

export async function writeHistoryBytes(root: CopyRoot, bytes: Uint8Array, name = HISTORY_FILE): Promise<void> {
  const folder = (await brainFolder(root, true))!;
  const file = await folder.getFileHandle(name, { create: true });
  const writable = await file.createWritable();
  try {
    await writable.write(bytes);
  } catch (error) {
    await writable.abort?.().catch(() => undefined);
    throw error;
  }
  await writable.close();
}

export async function removeHistoryFile(root: CopyRoot, name = HISTORY_FILE): Promise<void> {
  const folder = await brainFolder(root, false);
  if (!folder) return;
  try {
    await folder.removeEntry(name);
  } catch (error) {
    if (!isNotFound(error)) throw error;
  }
}
