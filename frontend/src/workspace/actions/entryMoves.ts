// Moving and renaming entries of the folder: the change record and the
// ledger follow the moved paths, and open tabs are re-pathed.
import { recordMove } from '../changes/movedChanges';
import { childPath, normalizeEntryPath } from '../changes/pathNames';
import { moveWorkspacePath, readWorkspaceFile } from '../fileOps';
import { repathTabs } from '../tabs';
import { findNode, isAtOrUnder } from '../sync/tree';
import type { WorkspaceState } from '../types';
import type { WorkspaceActionContext } from './context';
import { activeChatId, hasOpenWorkspace, isProtectedPath, rootOf } from './support';

export const MOVE_INTO_ITSELF = 'Cannot move a folder into itself.';
export const SOURCE_NOT_FOUND = 'Source path was not found.';
export const TARGET_NOT_FOLDER = 'Drop target is not a folder.';
export const existsAt = (destination: string) => `A file or folder already exists at ${destination}.`;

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

export function createEntryMoves(ctx: WorkspaceActionContext, reload: (what: string) => Promise<unknown>) {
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

  return { followMove, movePath, moveEntry };
}
