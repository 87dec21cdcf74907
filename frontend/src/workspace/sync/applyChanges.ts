// How a change of the disk, the agent or the window changes the workspace
// store. Pure functions from the current state to a patch (null: nothing changed).
import type { DesktopFsChange } from '../../core/pageRecords.generated';
import { sharedBefore } from '../changes/changeRecord';
import { lineDiffStats, withBinarySizes } from '../lineDiff';
import { sameRoot } from '../paths';
import { closeTabsUnder, movedPath, refreshTabContent, repathKeys, repathTabs } from '../tabs';
import type { BinarySizes, ChangeAuthor, ChangeMeta, ChangeRecord, DiffStats, WorkspacePatch, WorkspaceState } from '../types';
import { isAgentSource, isIgnoredPath, isInternalPath, workspacePathOf } from './pathRules';
import { findNode, insertNode, isAtOrUnder, moveNode, removeNode } from './tree';

export type ChangeAction = 'add' | 'addDir' | 'change' | 'unlink' | 'unlinkDir' | 'rename';

const ACTIONS = new Set<ChangeAction>(['add', 'addDir', 'change', 'unlink', 'unlinkDir', 'rename']);

export function actionOf(value: unknown): ChangeAction {
  return typeof value === 'string' && ACTIONS.has(value as ChangeAction) ? (value as ChangeAction) : 'change';
}

export interface DiskChange {
  action: ChangeAction;
  path: string;
  oldPath: string;
  newPath: string;
  rootPath: string;
}

function textOf(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

/** A `vantor://desktop-fs-change` payload as the store applies it; null when it is dropped. */
export function normalizeDiskChange(payload: Record<string, unknown>, root: string): DiskChange | null {
  const raw: Partial<Record<keyof DesktopFsChange, unknown>> = payload;
  const rootPath = textOf(raw.rootPath).trim();
  const source = textOf(raw.newPath) || textOf(raw.path);
  if (!source || !rootPath) return null;
  const path = workspacePathOf(source, root);
  const oldPath = textOf(raw.oldPath) ? workspacePathOf(textOf(raw.oldPath), root) : '';
  if (isInternalPath(path) || isIgnoredPath(path)) return null;
  return { action: actionOf(raw.action), path, oldPath, newPath: path, rootPath };
}

function renamePatch(state: WorkspaceState, from: string, to: string, patch: WorkspacePatch): WorkspacePatch {
  const tree = patch.fileTree ?? state.fileTree;
  const tabs = repathTabs(patch.openTabs ?? state.openTabs, patch.activeTabPath !== undefined ? patch.activeTabPath : state.activeTabPath, from, to);
  const history = patch.changeHistory ?? state.changeHistory;
  return {
    ...patch,
    fileTree: moveNode(tree, from, to),
    ...tabs,
    changeMetaByPath: repathKeys(patch.changeMetaByPath ?? state.changeMetaByPath, from, to),
    originalContentByPath: repathKeys(patch.originalContentByPath ?? state.originalContentByPath, from, to),
    changeHistory: history.some((record) => isAtOrUnder(record.path, from))
      ? history.map((record) => (isAtOrUnder(record.path, from) ? { ...record, path: movedPath(record.path, from, to) } : record))
      : history,
  };
}

function changedKeys(state: WorkspaceState, patch: WorkspacePatch): WorkspacePatch | null {
  const out: WorkspacePatch = {};
  let any = false;
  for (const key of Object.keys(patch) as (keyof WorkspaceState)[]) {
    if (!Object.is(patch[key], state[key])) {
      (out as Record<string, unknown>)[key] = patch[key];
      any = true;
    }
  }
  return any ? out : null;
}

/** A batch of changes seen on disk: the tree and tabs follow; content changes open no change record. */
export function applyDiskBatch(state: WorkspaceState, changes: DiskChange[]): WorkspacePatch | null {
  const root = state.desktopWorkspace?.rootPath;
  let patch: WorkspacePatch = {};
  for (const change of changes) {
    if (!sameRoot(change.rootPath, root)) continue;
    if (change.action === 'rename') {
      if (change.oldPath && change.newPath && change.oldPath !== change.newPath) patch = renamePatch(state, change.oldPath, change.newPath, patch);
    } else if (change.action === 'unlink' || change.action === 'unlinkDir') {
      patch.fileTree = removeNode(patch.fileTree ?? state.fileTree, change.path);
      Object.assign(patch, closeTabsUnder(patch.openTabs ?? state.openTabs, patch.activeTabPath !== undefined ? patch.activeTabPath : state.activeTabPath, change.path));
    } else if (change.action === 'add' || change.action === 'addDir') {
      patch.fileTree = insertNode(patch.fileTree ?? state.fileTree, change.path, change.action === 'add' ? 'file' : 'directory');
    }
  }
  return changedKeys(state, patch);
}

/** A change the window or the agent announced (`vantor:tree-changed`), as the store records it. */
export interface AnnouncedChange {
  action: ChangeAction;
  path: string;
  oldPath?: string;
  newPath?: string;
  content?: string;
  beforeContent?: string;
  originalContent?: string;
  source?: string;
  diffStats?: DiffStats | null;
  internalWorkspaceBrain?: boolean;
  /** A folder made ("addDir") or removed ("unlinkDir") in a browser folder's copy. */
  copyFolder?: boolean;
  /** Another program's change on disk that a browser folder's copy took: no change of the copy's. */
  fromDisk?: boolean;
  /** The folders the write of a new file made, nearest the file first. */
  createdFolders?: string[];
  /** A binary file's sizes in bytes before and after the change, where the writer knew them. */
  binarySizes?: BinarySizes;
}

const sizeOf = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) && value >= 0 ? value : null);

/** Binary sizes as an event carries them; null when it carries none. */
export function validBinarySizes(value: unknown): BinarySizes | null {
  if (!value || typeof value !== 'object') return null;
  const { before, after } = value as { before?: unknown; after?: unknown };
  return { before: sizeOf(before), after: sizeOf(after) };
}

export function validDiffStats(value: unknown): DiffStats | null {
  if (!value || typeof value !== 'object') return null;
  const { added, removed, binary } = value as { added?: unknown; removed?: unknown; binary?: unknown };
  if (typeof added !== 'number' || typeof removed !== 'number') return null;
  const sizes = validBinarySizes(binary);
  return sizes ? { added, removed, binary: sizes } : { added, removed };
}

function authorOf(source: string | undefined): ChangeAuthor | null {
  return source === 'bot' || source === 'human' ? source : null;
}

let recordCounter = 0;
export function changeRecordId(now: number): string {
  recordCounter = (recordCounter + 1) % 1296;
  return `${now}-${Math.random().toString(36).slice(2, 8)}${recordCounter.toString(36)}`;
}

function isEmptyStats(stats: DiffStats | null | undefined): boolean {
  return !stats || (!stats.binary && stats.added === 0 && stats.removed === 0);
}

function withoutPath<T>(map: Record<string, T>, path: string): Record<string, T> {
  if (!(path in map)) return map;
  const next = { ...map };
  delete next[path];
  return next;
}

function treeFor(tree: WorkspaceState['fileTree'], change: AnnouncedChange, insertOnChange: boolean) {
  if (change.action === 'unlink' || change.action === 'unlinkDir') return removeNode(tree, change.path);
  if (change.action === 'addDir') return insertNode(tree, change.path, 'directory');
  if (change.action === 'add' || insertOnChange) return insertNode(tree, change.path, 'file');
  return tree;
}

function tabsFor(state: WorkspaceState, change: AnnouncedChange) {
  if (change.action === 'unlink' || change.action === 'unlinkDir') return closeTabsUnder(state.openTabs, state.activeTabPath, change.path);
  const openTabs = change.content !== undefined ? refreshTabContent(state.openTabs, change.path, change.content) : state.openTabs;
  return { openTabs, activeTabPath: state.activeTabPath };
}

function record(
  path: string,
  operation: ChangeRecord['operation'],
  source: ChangeAuthor,
  before: string | null,
  after: string | null,
  stats: DiffStats,
  now: number,
  createdFolders?: string[],
): ChangeRecord {
  const made = operation === 'add' && createdFolders && createdFolders.length > 0 ? { createdFolders } : {};
  return { id: changeRecordId(now), path, operation, source, beforeContent: before, afterContent: after, diffStats: stats, createdAt: new Date(now).toISOString(), ...made };
}

/**
 * A folder made or removed in a browser folder's copy holds no text, yet is a
 * change of its own: kept over a reopen, and made or removed on disk by a
 * commit. Made where it was removed (or removed where it was made), it is no
 * change any more; made where a folder already was, it never was one.
 */
function copyFolderPatch(state: WorkspaceState, change: AnnouncedChange, now: number): WorkspacePatch | null {
  const path = change.path;
  const previous = state.changeMetaByPath[path];
  const tree = treeFor(state.fileTree, change, false);
  const tabs = tabsFor(state, change);
  const made = change.action === 'addDir';
  if (previous || (made && findNode(state.fileTree, path))) {
    const undone = previous && (previous.status === 'added') !== made;
    return changedKeys(state, { changeMetaByPath: undone ? withoutPath(state.changeMetaByPath, path) : state.changeMetaByPath, fileTree: tree, ...tabs });
  }
  const meta: ChangeMeta = {
    status: made ? 'added' : 'deleted',
    lastModifiedBy: authorOf(change.source) ?? 'human',
    lastModifiedAt: new Date(now).toISOString(),
    diffStats: { added: 0, removed: 0 },
    rollbackable: false,
  };
  return changedKeys(state, { changeMetaByPath: { ...state.changeMetaByPath, [path]: meta }, fileTree: tree, ...tabs });
}

export function applyAnnouncedChange(state: WorkspaceState, change: AnnouncedChange, now: number): WorkspacePatch | null {
  const path = change.path;
  if (change.copyFolder && (change.action === 'addDir' || change.action === 'unlinkDir')) return copyFolderPatch(state, change, now);
  if (change.action === 'rename') {
    if (!change.oldPath || !change.newPath || change.oldPath === change.newPath) return null;
    return changedKeys(state, renamePatch(state, change.oldPath, change.newPath, {}));
  }
  const unlink = change.action === 'unlink';
  const previous = state.changeMetaByPath[path];
  // The copy took the disk's version of a file it had not changed: the tree and tabs follow, no change is
  // recorded (a commit has nothing to write), and a later edit of the copy starts from this version.
  if (change.fromDisk && !previous) {
    return changedKeys(state, { originalContentByPath: withoutPath(state.originalContentByPath, path), fileTree: treeFor(state.fileTree, change, false), ...tabsFor(state, change) });
  }
  const status: ChangeMeta['status'] = unlink ? 'deleted' : change.action === 'add' || previous?.status === 'added' ? 'added' : 'modified';
  const by: ChangeAuthor = authorOf(change.source) ?? previous?.lastModifiedBy ?? 'human';
  const original = state.originalContentByPath[path] ?? change.originalContent ?? change.beforeContent;
  const before = sharedBefore(change.beforeContent !== undefined ? change.beforeContent : original, path, state.changeHistory, original);
  const contentGiven = change.content !== undefined;
  // The counts come from the texts when both are known, so they agree with the diff the user opens;
  // the announced counts only stand in when a text is missing.
  let stats: DiffStats | null = original !== undefined && (contentGiven || unlink) ? lineDiffStats(original, unlink ? '' : (change.content as string)) : null;
  if (stats) stats = withBinarySizes(stats, change.binarySizes);
  if (!stats) stats = validDiffStats(change.diffStats);
  if (!stats && change.internalWorkspaceBrain) stats = { added: 1, removed: 0 };
  if (!stats) stats = previous?.diffStats ?? null;
  const attributable = authorOf(change.source) !== null || (original !== undefined && (contentGiven || unlink));
  const tabs = tabsFor(state, change);

  if (!attributable && (change.action === 'change' || change.action === 'add' || unlink) && !previous && state.originalContentByPath[path] === undefined) {
    return changedKeys(state, { fileTree: treeFor(state.fileTree, change, false), ...tabs });
  }
  // A file the agent made where none was is a change even while it is empty (a placeholder, a marker
  // file): the commit has it to write.
  const madeEmpty = change.action === 'add' && isAgentSource(change.source) && !isInternalPath(path) && previous?.status !== 'deleted' && original === '';
  if (isEmptyStats(stats) && !change.internalWorkspaceBrain && !madeEmpty) {
    return changedKeys(state, {
      changeMetaByPath: withoutPath(state.changeMetaByPath, path),
      originalContentByPath: withoutPath(state.originalContentByPath, path),
      changeHistory: state.changeHistory.some((entry) => entry.path === path) ? state.changeHistory.filter((entry) => entry.path !== path) : state.changeHistory,
      fileTree: treeFor(state.fileTree, change, false),
      ...tabs,
    });
  }
  const counts = stats as DiffStats;
  const meta: ChangeMeta = { status, lastModifiedBy: by, lastModifiedAt: new Date(now).toISOString(), diffStats: counts, rollbackable: true };
  let history = state.changeHistory;
  if (contentGiven && before !== change.content && !unlink) {
    history = [
      record(path, change.action === 'add' ? 'add' : 'modify', by, before ?? null, change.content as string, withBinarySizes(lineDiffStats(before ?? '', change.content as string), change.binarySizes), now, change.createdFolders),
      ...history,
    ];
  } else if (unlink && before !== undefined) {
    history = [record(path, 'delete', by, before, null, counts, now), ...history];
  }
  return changedKeys(state, {
    changeMetaByPath: { ...state.changeMetaByPath, [path]: meta },
    originalContentByPath:
      state.originalContentByPath[path] === undefined && original !== undefined ? { ...state.originalContentByPath, [path]: original } : state.originalContentByPath,
    changeHistory: history,
    fileTree: treeFor(state.fileTree, change, true),
    ...tabs,
  });
}

/** One agent write after merging a frame's writes to the same path. */
export type AgentWrite = AnnouncedChange;

/** Merges a later detail into an earlier one: later fields win, the first original and before texts stay. */
export function mergeAgentWrite(earlier: AgentWrite | undefined, later: AgentWrite): AgentWrite {
  if (!earlier) return later;
  return {
    ...earlier,
    ...Object.fromEntries(Object.entries(later).filter(([, value]) => value !== undefined)),
    originalContent: earlier.originalContent ?? later.originalContent,
    beforeContent: earlier.beforeContent ?? later.beforeContent,
    content: later.content ?? earlier.content,
    createdFolders: earlier.createdFolders ?? later.createdFolders,
    binarySizes: earlier.binarySizes || later.binarySizes ? { before: (earlier.binarySizes ?? later.binarySizes)!.before, after: (later.binarySizes ?? earlier.binarySizes)!.after } : undefined,
  } as AgentWrite;
}

export interface AgentWritesOutcome {
  patch: WorkspacePatch | null;
  /** Tabs whose new text was not given: read again from disk. */
  reread: string[];
}

export function applyAgentWrites(state: WorkspaceState, writes: AgentWrite[], now: number): AgentWritesOutcome {
  let tree = state.fileTree;
  let tabs = state.openTabs;
  let metaMap = state.changeMetaByPath;
  let originals = state.originalContentByPath;
  const dropped = new Set<string>();
  const added: ChangeRecord[] = [];
  const reread: string[] = [];
  for (const write of writes) {
    const path = write.path;
    tree = insertNode(tree, path, 'file');
    const previous = metaMap[path];
    const by: ChangeAuthor = write.source === 'bot' ? 'bot' : 'human';
    const status: ChangeMeta['status'] = write.action === 'add' || previous?.status === 'added' ? 'added' : 'modified';
    if (write.content === undefined) {
      if (tabs.some((tab) => tab.path === path)) reread.push(path);
      const stats = validDiffStats(write.diffStats) ?? previous?.diffStats ?? { added: 1, removed: 0 };
      metaMap = { ...metaMap, [path]: { status, lastModifiedBy: by, lastModifiedAt: new Date(now).toISOString(), diffStats: stats, rollbackable: false } };
      continue;
    }
    tabs = refreshTabContent(tabs, path, write.content);
    const original = originals[path] ?? write.originalContent ?? write.beforeContent;
    const before = sharedBefore(write.beforeContent !== undefined ? write.beforeContent : original, path, state.changeHistory, original, added);
    let stats = original !== undefined ? withBinarySizes(lineDiffStats(original, write.content), write.binarySizes) : validDiffStats(write.diffStats);
    if (!stats) stats = previous?.diffStats ?? null;
    const madeEmpty = write.action === 'add' && isAgentSource(write.source) && !isInternalPath(path) && previous?.status !== 'deleted' && original === '';
    if (original === undefined || (isEmptyStats(stats) && !madeEmpty)) {
      metaMap = withoutPath(metaMap, path);
      originals = withoutPath(originals, path);
      dropped.add(path);
      continue;
    }
    dropped.delete(path);
    metaMap = { ...metaMap, [path]: { status, lastModifiedBy: by, lastModifiedAt: new Date(now).toISOString(), diffStats: stats, rollbackable: true } };
    if (originals[path] === undefined) originals = { ...originals, [path]: original };
    if (before !== write.content) {
      const operation = write.action === 'add' || write.action === 'addDir' ? 'add' : 'modify';
      added.push(record(path, operation, by, before ?? null, write.content, withBinarySizes(lineDiffStats(before ?? '', write.content), write.binarySizes), now, write.createdFolders));
    }
  }
  const kept = state.changeHistory.filter((entry) => !dropped.has(entry.path));
  const history = added.length > 0 || kept.length !== state.changeHistory.length ? [...added.filter((r) => !dropped.has(r.path)), ...kept] : state.changeHistory;
  return {
    patch: changedKeys(state, { fileTree: tree, openTabs: tabs, changeMetaByPath: metaMap, originalContentByPath: originals, changeHistory: history }),
    reread,
  };
}
