// The agent's writes and removals on a browser folder's working copy: a
// write is announced to the store as the desktop's writes are, a removal
// gives what it took so that the change record can show and undo it.
import { FILE_NOT_FOUND } from '../tools/resolvePath';
import { isAgentSource } from '../sync/pathRules';
import type { CopyAccess } from './copyAccess';
import { announceBeforeWrite, announceTreeChange } from './events';
import { directoryAt, fileAt, missingFolders, readTextIfAny, removePath, walkDirectory, writeBytes, writeText } from './handles';
import { reindexSavedFile } from './symbolIndexLink';

export interface WriteAnswer {
  bytesWritten: number;
  existed: boolean;
}

export interface Removed {
  path: string;
  before: string | null;
  /** For a folder: the files it held, with their texts. */
  files: { path: string; before: string }[] | null;
}

const utf8Length = (text: string) => new TextEncoder().encode(text).length;

/** The copy and the path an operation changes: for the agent's changes, also none the user blocked from AI edits. */
const changed = (access: CopyAccess, rawPath: string, source: string | undefined) =>
  isAgentSource(source ?? 'bot') ? access.changeTarget(rawPath) : access.target(rawPath);

export async function writeToCopy(access: CopyAccess, rawPath: string, content: string, options: { source?: string; assumeNew?: boolean }): Promise<WriteAnswer> {
  const { copy, path } = changed(access, rawPath, options.source);
  const before = options.assumeNew ? null : await readTextIfAny(copy, path);
  const existed = before !== null;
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
    ...(createdFolders.length > 0 ? { createdFolders } : {}),
  });
  reindexSavedFile(path, content);
  return { bytesWritten: bytes.length, existed };
}

export async function removeFromCopy(access: CopyAccess, rawPath: string, recursive: boolean, source?: string): Promise<Removed> {
  const { copy, path } = changed(access, rawPath, source);
  const folder = await directoryAt(copy, path).catch(() => null);
  const files: { path: string; before: string }[] = [];
  if (folder) {
    for await (const entry of walkDirectory(copy, path)) {
      // What the agent may not touch goes with no folder the agent removes.
      if (access.isForbidden(entry.path)) throw new Error(`Cannot remove ${path}: it holds files the agent may not touch.`);
      const refusal = isAgentSource(source ?? 'bot') ? access.changeRefusal(entry.path) : null;
      if (refusal) throw new Error(`Cannot remove ${path}: ${entry.path}: ${refusal}`);
      if (entry.kind === 'file') files.push({ path: entry.path, before: (await readTextIfAny(copy, entry.path).catch(() => null)) ?? '' });
    }
  }
  const before = folder ? null : await readTextIfAny(copy, path).catch(() => null);
  if (!(await removePath(copy, path, { recursive }))) throw new Error(FILE_NOT_FOUND);
  return { path, before, files: folder ? files : null };
}
