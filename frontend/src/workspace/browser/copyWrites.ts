// The agent's writes and removals on a browser folder's working copy: a
// write is announced to the store as the desktop's writes are, a removal
// gives what it took so that the change record can show and undo it.
import { FILE_NOT_FOUND } from '../tools/resolvePath';
import { isAgentSource } from '../sync/pathRules';
import type { CopyAccess } from './copyAccess';
import { announceBeforeWrite, announceTreeChange } from './events';
import { isBinaryText } from '../lineDiff';
import { directoryAt, fileAt, missingFolders, readTextIfAny, removePath, walkDirectory, writeBytes, writeText } from './handles';
import { reindexSavedFile } from './symbolIndexLink';

export interface WriteAnswer {
  bytesWritten: number;
  existed: boolean;
}

export interface Removed {
  path: string;
  before: string | null;
  /** The file's size in bytes (null for a folder). */
  size: number | null;
  /** For a folder: the files it held, with their texts and sizes. */
  files: { path: string; before: string; size: number }[] | null;
}

/** The size of the file at the path, or null when there is none. */
const sizeAt = async (copy: Parameters<typeof fileAt>[0], path: string) => (await fileAt(copy, path).catch(() => null))?.size ?? null;

/** The sizes a change of a binary file is shown with (its text cannot tell them); none for a text's change. */
const binarySizesOf = (binary: boolean, before: number | null, after: number | null) => (binary ? { binarySizes: { before, after } } : {});

const utf8Length = (text: string) => new TextEncoder().encode(text).length;

/** The copy and the path an operation changes: for the agent's changes, also none the user blocked from AI edits. */
const changed = (access: CopyAccess, rawPath: string, source: string | undefined) =>
  isAgentSource(source ?? 'bot') ? access.changeTarget(rawPath) : access.target(rawPath);

export async function writeToCopy(access: CopyAccess, rawPath: string, content: string, options: { source?: string; assumeNew?: boolean }): Promise<WriteAnswer> {
  const { copy, path } = changed(access, rawPath, options.source);
  const before = options.assumeNew ? null : await readTextIfAny(copy, path);
  const existed = before !== null;
  const sizeBefore = before !== null && isBinaryText(before) ? await sizeAt(copy, path) : null;
  const createdFolders = existed ? [] : await missingFolders(copy, path);
  announceBeforeWrite(path, before ?? '');
  await writeText(copy, path, content);
  const bytesWritten = utf8Length(content);
  announceTreeChange({
    action: existed ? 'change' : 'add',
    path,
    content,
    originalContent: before ?? '',
    source: options.source ?? 'bot',
    bytesWritten,
    ...binarySizesOf(sizeBefore !== null, sizeBefore, bytesWritten),
    ...(createdFolders.length > 0 ? { createdFolders } : {}),
  });
  reindexSavedFile(path, content);
  return { bytesWritten, existed };
}

/**
 * Copies the bytes of the file at `rawFrom` to `rawTo`, announced as a write of the text they
 * read as (what the change list shows); a binary file arrives byte for byte.
 */
export async function copyInCopy(access: CopyAccess, rawFrom: string, rawTo: string, options: { source?: string }): Promise<WriteAnswer> {
  const from = access.target(rawFrom);
  const { copy, path } = changed(access, rawTo, options.source);
  const source = await fileAt(from.copy, from.path);
  if (!source) throw new Error(FILE_NOT_FOUND);
  const bytes = new Uint8Array(await source.arrayBuffer());
  const before = await readTextIfAny(copy, path);
  const existed = before !== null;
  const sizeBefore = existed ? await sizeAt(copy, path) : null;
  const createdFolders = existed ? [] : await missingFolders(copy, path);
  announceBeforeWrite(path, before ?? '');
  await writeBytes(copy, path, bytes);
  const content = new TextDecoder().decode(bytes);
  announceTreeChange({
    action: existed ? 'change' : 'add',
    path,
    content,
    originalContent: before ?? '',
    source: options.source ?? 'bot',
    bytesWritten: bytes.length,
    ...binarySizesOf(isBinaryText(content) || (before !== null && isBinaryText(before)), sizeBefore, bytes.length),
    ...(createdFolders.length > 0 ? { createdFolders } : {}),
  });
  reindexSavedFile(path, content);
  return { bytesWritten: bytes.length, existed };
}

export async function removeFromCopy(access: CopyAccess, rawPath: string, recursive: boolean, source?: string): Promise<Removed> {
  const { copy, path } = changed(access, rawPath, source);
  const folder = await directoryAt(copy, path).catch(() => null);
  const files: { path: string; before: string; size: number }[] = [];
  if (folder) {
    for await (const entry of walkDirectory(copy, path)) {
      // What the agent may not touch goes with no folder the agent removes.
      if (access.isForbidden(entry.path)) throw new Error(`Cannot remove ${path}: it holds files the agent may not touch.`);
      const refusal = isAgentSource(source ?? 'bot') ? access.changeRefusal(entry.path) : null;
      if (refusal) throw new Error(`Cannot remove ${path}: ${entry.path}: ${refusal}`);
      if (entry.kind === 'file') files.push({ path: entry.path, before: (await readTextIfAny(copy, entry.path).catch(() => null)) ?? '', size: (await sizeAt(copy, entry.path)) ?? 0 });
    }
  }
  const before = folder ? null : await readTextIfAny(copy, path).catch(() => null);
  const size = folder ? null : await sizeAt(copy, path);
  if (!(await removePath(copy, path, { recursive }))) throw new Error(FILE_NOT_FOUND);
  return { path, before, size, files: folder ? files : null };
}
