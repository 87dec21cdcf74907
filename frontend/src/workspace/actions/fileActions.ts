// File actions of the views: create, rename, move, delete, duplicate and
// upload. Each keeps the change record in step and reloads the tree.
import { buildChangeRecord } from '../changes/changeRecord';
import { childPath, copyNameOf, normalizeEntryPath, parentOf, reducePathList } from '../changes/pathNames';
import { copyWorkspaceFile, createWorkspaceFolder, writeWorkspaceFile } from '../fileOps';
import { baseName } from '../paths';
import { findNode } from '../sync/tree';
import type { FileTreeNode } from '../types';
import type { WorkspaceActionContext } from './context';
import type { EntryOperations } from './entryOperations';
import { callOnFirstLoad, loadedOnFirstCall } from './loadedOnFirstCall';
import { hasOpenWorkspace, isProtectedPath, nowIso, recordInLedger } from './support';
import type { TreeRefresh } from './tabActions';

export type { UploadFile } from './uploads';

export function createFileActions(ctx: WorkspaceActionContext, tree: TreeRefresh) {
  const reload = (what: string) => tree.refreshTree().catch((error) => console.warn(`[workspace] Failed to refresh tree after ${what}:`, error));
  const operations = loadedOnFirstCall<EntryOperations>(() => import('./entryOperations').then(({ createEntryOperations }) => createEntryOperations(ctx, reload)));
  const moveEntry = callOnFirstLoad(operations, (group) => group.moveEntry);
  const deleteEntry = callOnFirstLoad(operations, (group) => group.deleteEntry);
  const uploadFilesToWorkspace = callOnFirstLoad(operations, (group) => group.uploadFilesToWorkspace);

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
      const { movePath, followMove } = operations.now() ?? (await operations.get());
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
      const copy = childPath(parentOf(path), copyNameOf(baseName(path)));
      const content = await copyWorkspaceFile(state, path, copy);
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

    uploadFilesToWorkspace,
  };
}

export type { FileTreeNode };
