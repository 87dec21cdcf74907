// The browser folder's change record kept with its working copy, in the
// copy's brain folder (never in the user's folder), so that reopening the
// folder, a reload of the page included, keeps what was not yet committed:
// the copy's version of every changed path stays over the disk's when the
// copy is brought up to date. A path the copy last took from the disk holds
// nothing of its own; it follows the disk again. Beside the record: what the disk held for
// each changed path at the last look, so that a reopen tells which of them
// the disk changed meanwhile.
import { folderList } from '../changes/pathNames';
import { validDiffStats } from '../sync/applyChanges';
import type { ChangeMeta, ChangeRecord, DiffStats, WorkspaceState } from '../types';
import { BRAIN_FOLDER } from './exclusions';
import { directoryAt, fileAt, normalizedWorkspacePath, type DirectoryHandle } from './handles';
import { sameEntry, type LocalSnapshot, type SnapshotEntry } from './localSnapshot';

export const KEPT_CHANGES_PATH = `/${BRAIN_FOLDER}/uncommitted-changes.json`;

const FORMAT = 1;

/** What the disk held when the poll last copied a path into the copy: its entry (null: gone) and the digest of the bytes copied. */
export interface PulledFromDisk {
  disk: SnapshotEntry | null;
  digest: string | null;
}

export type ChangeRecordFields = Pick<WorkspaceState, 'changeMetaByPath' | 'originalContentByPath' | 'changeHistory' | 'changedOnDiskPaths'>;

export interface KeptChanges extends ChangeRecordFields {
  /** The changed paths whose copy the disk poll wrote last. */
  pulled: Record<string, PulledFromDisk>;
  /** What the disk held at each changed path at the last look (null: nothing); a record kept before this was kept has none. */
  disk: Record<string, SnapshotEntry | null>;
}

export const EMPTY_CHANGE_RECORD: ChangeRecordFields = { changeMetaByPath: {}, originalContentByPath: {}, changeHistory: [], changedOnDiskPaths: {} };

/** A short digest of bytes (53-bit, base 36): tells whether the copy still holds what the disk gave it. */
export function digestOf(bytes: Uint8Array): string {
  let h1 = 0xdeadbeef;
  let h2 = 0x41c6ce57;
  for (let i = 0; i < bytes.length; i += 1) {
    h1 = Math.imul(h1 ^ bytes[i], 2654435761);
    h2 = Math.imul(h2 ^ bytes[i], 1597334677);
  }
  h1 = Math.imul(h1 ^ (h1 >>> 16), 2246822507) ^ Math.imul(h2 ^ (h2 >>> 13), 3266489909);
  h2 = Math.imul(h2 ^ (h2 >>> 16), 2246822507) ^ Math.imul(h1 ^ (h1 >>> 13), 3266489909);
  return `${bytes.length}:${(4294967296 * (2097151 & h2) + (h1 >>> 0)).toString(36)}`;
}

export function isEmptyRecord(record: ChangeRecordFields): boolean {
  return Object.keys(record.changeMetaByPath).length === 0 && Object.keys(record.originalContentByPath).length === 0 && record.changeHistory.length === 0;
}

/** The record to keep: the marks of paths no longer changed are left out, and the disk's entry of each changed path is taken from the last look. */
export function keptChangesOf(record: ChangeRecordFields, pulled: ReadonlyMap<string, PulledFromDisk>, snapshot: LocalSnapshot): KeptChanges {
  const changed = (path: string) => record.changeMetaByPath[path] !== undefined;
  const marks: Record<string, PulledFromDisk> = {};
  for (const [path, mark] of pulled) if (changed(path)) marks[path] = mark;
  const disk: Record<string, SnapshotEntry | null> = {};
  for (const path of Object.keys(record.changeMetaByPath)) disk[path] = snapshot.get(path) ?? null;
  return {
    changeMetaByPath: record.changeMetaByPath,
    originalContentByPath: record.originalContentByPath,
    changeHistory: record.changeHistory,
    changedOnDiskPaths: Object.fromEntries(Object.keys(record.changedOnDiskPaths).filter(changed).map((path) => [path, true as const])),
    pulled: marks,
    disk,
  };
}

export function serializeKeptChanges(kept: KeptChanges): string {
  return JSON.stringify({ format: FORMAT, ...kept });
}

// Reading back: the file is the page's own, but anything that does not have the record's shape is dropped.

const isObject = (value: unknown): value is Record<string, unknown> => typeof value === 'object' && value !== null && !Array.isArray(value);
const isText = (value: unknown): value is string => typeof value === 'string';
const isTextOrNull = (value: unknown): value is string | null => value === null || typeof value === 'string';

function workspacePath(path: string): string | null {
  try {
    const normalized = normalizedWorkspacePath(path);
    return normalized === path && normalized !== '/' ? normalized : null;
  } catch {
    return null;
  }
}

/** The counts as kept; a binary file's keep their sizes. */
function diffStats(value: unknown): DiffStats | null {
  return validDiffStats(value);
}

function changeMeta(value: unknown): ChangeMeta | null {
  if (!isObject(value)) return null;
  const { status, lastModifiedBy, lastModifiedAt, rollbackable } = value;
  if (status !== 'added' && status !== 'modified' && status !== 'deleted') return null;
  if (lastModifiedBy !== 'bot' && lastModifiedBy !== 'human') return null;
  if (!isText(lastModifiedAt) || typeof rollbackable !== 'boolean') return null;
  return { status, lastModifiedBy, lastModifiedAt, diffStats: diffStats(value.diffStats), rollbackable };
}

function changeRecord(value: unknown): ChangeRecord | null {
  if (!isObject(value)) return null;
  const { id, path, operation, source, beforeContent, afterContent, createdAt } = value;
  const stats = diffStats(value.diffStats);
  if (!isText(id) || !isText(path) || !workspacePath(path) || !isText(createdAt) || !stats) return null;
  if (operation !== 'add' && operation !== 'modify' && operation !== 'delete') return null;
  if (source !== 'bot' && source !== 'human') return null;
  if (!isTextOrNull(beforeContent) || !isTextOrNull(afterContent)) return null;
  const record: ChangeRecord = { id, path, operation, source, beforeContent, afterContent, diffStats: stats, createdAt };
  if (value.undone === true) record.undone = true;
  const folders = folderList(value.createdFolders);
  if (operation === 'add' && folders.length > 0) record.createdFolders = folders;
  return record;
}

function snapshotEntry(value: unknown): SnapshotEntry | null | undefined {
  if (value === null) return null;
  if (!isObject(value)) return undefined;
  if (value.kind === 'directory') return { kind: 'directory' };
  if (value.kind === 'file' && typeof value.size === 'number' && typeof value.lastModified === 'number') {
    return { kind: 'file', size: value.size, lastModified: value.lastModified };
  }
  return undefined;
}

function entriesOf<T>(value: unknown, read: (item: unknown) => T | null | undefined): [string, T][] {
  if (!isObject(value)) return [];
  const out: [string, T][] = [];
  for (const [path, item] of Object.entries(value)) {
    const entry = read(item);
    if (workspacePath(path) && entry !== null && entry !== undefined) out.push([path, entry]);
  }
  return out;
}

/** The kept record from the file's text; null when there is none worth reading. */
export function parseKeptChanges(text: string | null): KeptChanges | null {
  if (!text) return null;
  let raw: unknown;
  try {
    raw = JSON.parse(text);
  } catch {
    return null;
  }
  if (!isObject(raw) || raw.format !== FORMAT) return null;
  const changeMetaByPath = Object.fromEntries(entriesOf(raw.changeMetaByPath, changeMeta));
  const originalContentByPath = Object.fromEntries(entriesOf(raw.originalContentByPath, (item) => (isText(item) ? item : null)));
  const changeHistory = Array.isArray(raw.changeHistory) ? raw.changeHistory.map(changeRecord).filter((record): record is ChangeRecord => record !== null) : [];
  const pulled = Object.fromEntries(
    entriesOf(raw.pulled, (item): PulledFromDisk | null => {
      if (!isObject(item)) return null;
      const disk = snapshotEntry(item.disk);
      return disk === undefined || !isTextOrNull(item.digest) ? null : { disk, digest: item.digest };
    }),
  );
  // Entries of null (nothing on disk) are kept, so they are read apart from the others.
  const disk: Record<string, SnapshotEntry | null> = {};
  if (isObject(raw.disk)) {
    for (const [path, item] of Object.entries(raw.disk)) {
      const entry = snapshotEntry(item);
      if (workspacePath(path) && entry !== undefined) disk[path] = entry;
    }
  }
  const changedOnDiskPaths = Object.fromEntries(entriesOf(raw.changedOnDiskPaths, (item) => (item === true ? (true as const) : null)));
  return { changeMetaByPath, originalContentByPath, changeHistory, changedOnDiskPaths, pulled, disk };
}

/** The copy's own version of a changed path: its bytes, a folder, or nothing (the path is gone from the copy). */
export type CopyVersion = { kind: 'file'; bytes: Uint8Array } | { kind: 'directory' } | { kind: 'gone' };

async function copyVersionAt(copy: DirectoryHandle, path: string): Promise<CopyVersion> {
  const file = await fileAt(copy, path);
  if (file) return { kind: 'file', bytes: new Uint8Array(await file.arrayBuffer()) };
  return (await directoryAt(copy, path)) ? { kind: 'directory' } : { kind: 'gone' };
}

function stillAsPulled(version: CopyVersion, mark: PulledFromDisk): boolean {
  if (version.kind === 'file') return mark.digest !== null && digestOf(version.bytes) === mark.digest;
  return version.kind === 'gone' ? mark.disk === null : mark.disk?.kind === 'directory';
}

/**
 * The copy's own version of a changed path (an edit, a new file, a
 * deletion); null when the copy still holds what the disk poll copied in
 * (`mark`), which is the disk's.
 */
export async function ownVersionAt(copy: DirectoryHandle, path: string, mark: PulledFromDisk | undefined): Promise<CopyVersion | null> {
  const version = await copyVersionAt(copy, path);
  return mark && stillAsPulled(version, mark) ? null : version;
}

/** Before the copy is emptied: the copy's own version of every changed path that has one. */
export async function takeUncommitted(copy: DirectoryHandle, kept: KeptChanges | null): Promise<Map<string, CopyVersion>> {
  const versions = new Map<string, CopyVersion>();
  if (!kept) return versions;
  for (const path of Object.keys(kept.changeMetaByPath)) {
    const version = await ownVersionAt(copy, path, kept.pulled[path]);
    if (version) versions.set(path, version);
  }
  return versions;
}

function withoutPaths<T>(map: Record<string, T>, paths: ReadonlySet<string>): Record<string, T> {
  return Object.fromEntries(Object.entries(map).filter(([path]) => !paths.has(path)));
}

/**
 * The change record after a reopen: a path left to the disk keeps its
 * record only while the disk still holds what it held then; the disk's
 * newer version is no change of the copy's. The pulled marks that stay are
 * handed on to the new session; `changedOnDisk` names the uncommitted paths
 * the disk changed meanwhile.
 */
export function recordAfterReopen(
  kept: KeptChanges | null,
  uncommitted: ReadonlyMap<string, CopyVersion>,
  disk: LocalSnapshot,
  changedOnDisk: ReadonlySet<string>,
): { record: ChangeRecordFields; pulled: Map<string, PulledFromDisk> } {
  const pulled = new Map<string, PulledFromDisk>();
  if (!kept) return { record: EMPTY_CHANGE_RECORD, pulled };
  const dropped = new Set<string>();
  for (const path of Object.keys(kept.changeMetaByPath)) {
    if (uncommitted.has(path)) continue;
    const mark = kept.pulled[path];
    if (mark && sameEntry(mark.disk, disk.get(path))) pulled.set(path, mark);
    else dropped.add(path);
  }
  const changeMetaByPath = withoutPaths(kept.changeMetaByPath, dropped);
  // Originals without a change (a write announced before it happened) are of no use after a reopen.
  const originalContentByPath = Object.fromEntries(Object.entries(kept.originalContentByPath).filter(([path]) => changeMetaByPath[path]));
  const changeHistory = kept.changeHistory.filter((record) => !dropped.has(record.path));
  const changedOnDiskPaths: Record<string, true> = {};
  for (const path of changedOnDisk) if (uncommitted.has(path)) changedOnDiskPaths[path] = true;
  return { record: { changeMetaByPath, originalContentByPath, changeHistory, changedOnDiskPaths }, pulled };
}
