// File actions of the views: create, rename, move, delete, duplicate and
// upload. Each keeps the change record in step and reloads the tree.
import { buildChangeRecord, isEmptyDiff } from '../changes/changeRecord';
import { recordMove } from '../changes/movedChanges';
import { childPath, copyNameOf, normalizeEntryPath, parentOf, reducePathList } from '../changes/pathNames';
import { createWorkspaceFolder, deleteWorkspaceFile, moveWorkspacePath, readWorkspaceFile, writeWorkspaceFile } from '../fileOps';
import { baseName, toWorkspacePath } from '../paths';
import { closeTabsUnder, repathTabs } from '../tabs';
import { findNode, isAtOrUnder } from '../sync/tree';
import type { ChangeMeta, ChangeRecord, DiffStats, FileTreeNode, WorkspaceState } from '../types';
import type { WorkspaceActionContext } from './context';
import { activeChatId, hasOpenWorkspace, isProtectedPath, nowIso, recordInLedger, rootOf, walkFiles, withoutKey } from './support';
import type { TreeRefresh } from './tabActions';

export const MOVE_INTO_ITSELF = 'Cannot move a folder into itself.';
export const SOURCE_NOT_FOUND = 'Source path was not found.';
export const TARGET_NOT_FOLDER = 'Drop target is not a folder.';
export const existsAt = (destination: string) => `A file or folder already exists at ${destination}.`;

export interface UploadFile {
  name: string;
  content?: string | null;
}

function diffCounts(value: unknown): DiffStats | null {
  if (!value || typeof value !== 'object') return null;
  const raw = value as Record<string, unknown>;
  return typeof raw.added === 'number' && typeof raw.removed === 'number' ? { added: raw.added, removed: raw.removed } : null;
}

/** The per-path line counts a delete answer names ({changes: [...]} or {change}). */
function deletedCounts(answer: unknown): Map<string, DiffStats | null> | null {
  if (!answer || typeof answer !== 'object') return null;
  const raw = answer as Record<string, unknown>;
  const list = Array.isArray(raw.changes) ? raw.changes : raw.change && typeof raw.change === 'object' ? [raw.change] : null;
  if (!list) return null;
  const counts = new Map<string, DiffStats | null>();
  for (const entry of list) {
    if (!entry || typeof entry !== 'object') continue;
    const item = entry as Record<string, unknown>;
    if (typeof item.path === 'string') counts.set(toWorkspacePath(item.path), diffCounts(item.diffStats ?? item.diff_stats));
  }
  return counts;
}

/**
 * The change record of the moved paths, as it stood before the move, at their new place: whatever
 * the disk's own reports of the move did to it meanwhile (a removal and a new file, say) is replaced.
 */
function carryRecord(before: WorkspaceState, now: WorkspaceState, moving: string[], from: string, to: string): Partial<WorkspaceState> {
  const nextOf = (path: string) => to + path.slice(from.length);
  const changeMetaByPath = { ...now.changeMetaByPath };
  const originalContentByPath = { ...now.originalContentByPath };
  const touched = new Set<string>();
  for (const path of moving) {
    const next = nextOf(path);
    touched.add(path).add(next);
    delete changeMetaByPath[path];
    delete originalContentByPath[path];
    delete changeMetaByPath[next];
    delete originalContentByPath[next];
    if (before.changeMetaByPath[path]) changeMetaByPath[next] = before.changeMetaByPath[path];
    if (before.originalContentByPath[path] !== undefined) originalContentByPath[next] = before.originalContentByPath[path];
  }
  const carried = before.changeHistory.filter((record) => moving.includes(record.path)).map((record) => ({ ...record, path: nextOf(record.path) }));
  const changeHistory = [...now.changeHistory.filter((record) => !touched.has(record.path)), ...carried].sort((a, b) =>
    a.createdAt < b.createdAt ? 1 : a.createdAt > b.createdAt ? -1 : 0,
  );
  return { changeMetaByPath, originalContentByPath, changeHistory };
}

export function createFileActions(ctx: WorkspaceActionContext, tree: TreeRefresh) {
  const reload = (what: string) => tree.refreshTree().catch((error) => console.warn(`[workspace] Failed to refresh tree after ${what}:`, error));

  /** Re-paths tabs and the change record after `from` moved to `to`. */
  function followMove(from: string, to: string) {
    ctx.setState((s) => repathTabs(s.openTabs, s.activeTabPath, from, to));
  }

  /** Moves the path; the changes the record holds at or under it are followed to the new place in the ledger too. */
  async function movePath(state: WorkspaceState, from: string, to: string): Promise<string> {
    const held = new Set([...Object.keys(state.changeMetaByPath), ...state.changeHistory.map((record) => record.path)]);
    const moving = Array.from(held).filter((path) => isAtOrUnder(path, from));
    const destination = await moveWorkspacePath(state, from, to);
    if (moving.length > 0) ctx.setState((s) => carryRecord(state, s, moving, from, destination));
    const moved = [];
    for (const path of moving) {
      const next = destination + path.slice(from.length);
      const text = await readWorkspaceFile(ctx.getState(), next).catch(() => null);
      if (text !== null) moved.push({ from: path, to: next, text });
    }
    await recordMove(moved, state.localRootHandle, rootOf(state), activeChatId());
    return destination;
  }

  async function moveEntry(source: string, target = '/', options: { refresh?: boolean } = {}): Promise<string | null> {
    const state = ctx.getState();
    if (!hasOpenWorkspace(state)) return null;
    const from = normalizeEntryPath(source);
    const folder = normalizeEntryPath(target || '/');
    if (isProtectedPath(from) || isProtectedPath(folder)) return null;
    if (isAtOrUnder(folder, from)) throw new Error(MOVE_INTO_ITSELF);
    const node = findNode(state.fileTree, from);
    if (!node) throw new Error(SOURCE_NOT_FOUND);
    if (folder !== '/' && findNode(state.fileTree, folder)?.kind !== 'directory') throw new Error(TARGET_NOT_FOLDER);
    const destination = childPath(folder, node.name);
    if (destination === from) return from;
    if (findNode(state.fileTree, destination)) throw new Error(existsAt(destination));
    await movePath(state, from, destination);
    followMove(from, destination);
    if (options.refresh !== false) await reload('move');
    return destination;
  }

  async function deleteEntry(rawPath: string, recursive = false, options: { refresh?: boolean } = {}): Promise<void> {
    const state = ctx.getState();
    const path = normalizeEntryPath(rawPath);
    if (!hasOpenWorkspace(state) || isProtectedPath(path)) return;
    const node = findNode(state.fileTree, path);
    const folder = recursive || node?.kind === 'directory';
    const affected: string[] = [];
    if (folder) walkFiles(node?.children, (file) => affected.push(file.path));
    else affected.push(path);

    let text: string | null = null;
    if (!folder) text = await readWorkspaceFile(state, path).catch(() => null);
    const answer: unknown = await deleteWorkspaceFile(state, path);
    const record = text === null ? null : buildChangeRecord(path, 'delete', 'human', text, '', Date.now());
    recordInLedger(ctx.getState(), record, 'workspace_delete_file');

    const now = Date.now();
    const counts = deletedCounts(answer);
    ctx.setState((s) => {
      let metas = s.changeMetaByPath;
      const paths = counts ? Array.from(counts.keys()) : affected;
      for (const entry of paths) {
        const stats = counts?.get(entry) ?? (record && entry === path ? record.diffStats : null) ?? s.changeMetaByPath[entry]?.diffStats ?? null;
        if (isEmptyDiff(stats)) metas = withoutKey(metas, entry);
        else metas = { ...metas, [entry]: { status: 'deleted', lastModifiedBy: 'human', lastModifiedAt: nowIso(now), diffStats: stats, rollbackable: true } };
      }
      const tabs = closeTabsUnder(s.openTabs, s.activeTabPath, path);
      const activeGone = s.activeTabPath !== null && isAtOrUnder(s.activeTabPath, path);
      return {
        changeMetaByPath: metas,
        changeHistory: record ? [record, ...s.changeHistory] : s.changeHistory,
        openTabs: tabs.openTabs,
        activeTabPath: activeGone ? (tabs.openTabs[tabs.openTabs.length - 1]?.path ?? null) : tabs.activeTabPath,
      };
    });
    if (options.refresh !== false) await reload('delete');
  }

  return {
    async createFile(parent: string, name: string): Promise<string | undefined> {
      const state = ctx.getState();
      if (!hasOpenWorkspace(state)) return undefined;
      const path = childPath(parent, name);
      await writeWorkspaceFile(state, path, '');
      if (isProtectedPath(path)) {
        await reload('create');
        return undefined;
      }
      // An empty original: the file's later saves count as added.
      ctx.setState((s) => ({ originalContentByPath: { ...s.originalContentByPath, [path]: '' } }));
      await reload('create');
      return path;
    },

    async createFolder(parent: string, name: string): Promise<void> {
      const state = ctx.getState();
      if (!hasOpenWorkspace(state)) return;
      await createWorkspaceFolder(state, childPath(parent, name));
      await reload('create folder');
    },

    async renameEntry(rawPath: string, newName: string): Promise<void> {
      const state = ctx.getState();
      const path = normalizeEntryPath(rawPath);
      if (!hasOpenWorkspace(state) || isProtectedPath(path)) return;
      const destination = childPath(parentOf(path), newName);
      if (destination === path) return;
      await movePath(state, path, destination);
      followMove(path, destination);
      await reload('rename');
    },

    moveEntry,

    async moveEntries(paths: readonly string[], target: string): Promise<string[]> {
      const moved: string[] = [];
      for (const path of reducePathList(paths)) {
        const destination = await moveEntry(path, target, { refresh: false });
        if (destination) moved.push(destination);
      }
      await reload('move');
      return moved;
    },

    deleteEntry,

    async deleteEntries(paths: readonly string[]): Promise<void> {
      const list = reducePathList(paths).filter((path) => !isProtectedPath(path));
      for (const path of list) {
        const node = findNode(ctx.getState().fileTree, path);
        await deleteEntry(path, node?.kind === 'directory', { refresh: false });
      }
      await reload('delete');
    },

    async duplicateFile(rawPath: string): Promise<string | undefined> {
      const state = ctx.getState();
      const path = normalizeEntryPath(rawPath);
      if (!hasOpenWorkspace(state)) return undefined;
      const content = await readWorkspaceFile(state, path);
      const copy = childPath(parentOf(path), copyNameOf(baseName(path)));
      await writeWorkspaceFile(state, copy, content);
      if (isProtectedPath(copy)) {
        await reload('duplicate');
        return copy;
      }
      const now = Date.now();
      const record = buildChangeRecord(copy, 'add', 'human', '', content, now);
      recordInLedger(ctx.getState(), record, 'workspace_duplicate_file');
      ctx.setState((s) => ({
        originalContentByPath: { ...s.originalContentByPath, [copy]: '' },
        changeMetaByPath:
          content === '' || !record
            ? s.changeMetaByPath
            : { ...s.changeMetaByPath, [copy]: { status: 'added', lastModifiedBy: 'human', lastModifiedAt: nowIso(now), diffStats: record.diffStats, rollbackable: true } },
        changeHistory: record ? [record, ...s.changeHistory] : s.changeHistory,
      }));
      await reload('duplicate');
      return copy;
    },

    async uploadFilesToWorkspace(target: string = '/', files: readonly UploadFile[] = []): Promise<string[]> {
      const state = ctx.getState();
      if (!hasOpenWorkspace(state) || files.length === 0) return [];
      const folder = normalizeEntryPath(target || '/');
      if (isProtectedPath(folder)) return [];
      const written: { path: string; before: string; after: string; operation: 'add' | 'modify' }[] = [];
      for (const file of files) {
        const name = baseName(String(file?.name ?? '').replace(/\\/g, '/'));
        if (!name) continue;
        const path = childPath(folder, name);
        if (isProtectedPath(path)) continue;
        const existing = findNode(ctx.getState().fileTree, path);
        let before = '';
        let operation: 'add' | 'modify' = 'add';
        if (existing?.kind === 'file') {
          before = await readWorkspaceFile(ctx.getState(), path);
          operation = 'modify';
        }
        const after = file.content ?? '';
        await writeWorkspaceFile(ctx.getState(), path, after);
        written.push({ path, before, after, operation });
      }
      const now = Date.now();
      const records: ChangeRecord[] = [];
      const metas: [string, ChangeMeta | null][] = [];
      for (const entry of written) {
        const record = buildChangeRecord(entry.path, entry.operation, 'human', entry.before, entry.after, now);
        if (record) {
          records.push(record);
          recordInLedger(ctx.getState(), record, 'workspace_upload_file');
          metas.push([
            entry.path,
            { status: entry.operation === 'add' ? 'added' : 'modified', lastModifiedBy: 'human', lastModifiedAt: nowIso(now), diffStats: record.diffStats, rollbackable: true },
          ]);
        } else {
          metas.push([entry.path, null]);
        }
      }
      ctx.setState((s) => {
        const originals = { ...s.originalContentByPath };
        let changeMetaByPath = s.changeMetaByPath;
        for (const entry of written) if (originals[entry.path] === undefined) originals[entry.path] = entry.before;
        for (const [path, meta] of metas) changeMetaByPath = meta ? { ...changeMetaByPath, [path]: meta } : withoutKey(changeMetaByPath, path);
        return { originalContentByPath: originals, changeMetaByPath, changeHistory: [...records.reverse(), ...s.changeHistory] };
      });
      await reload('upload');
      return written.map((entry) => entry.path);
    },
  };
}

export type { FileTreeNode };
