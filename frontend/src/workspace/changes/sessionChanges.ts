// The change record across a reload of the page and a restart of the app: the time the folder was
// opened (or its changes marked reviewed) is kept in the page's local storage, and the first open of
// the same folder after a reload or a new start brings back the ledger's changes since then. Another
// folder begins a fresh record, as opening a folder always did.
import { readLocalJson, removeLocal, writeLocal } from '../../core/storage';
import { readWorkspaceFile } from '../fileOps';
import { sameRoot } from '../paths';
import type { WorkspaceUpdate } from '../store';
import type { WorkspaceState } from '../types';
import { listWorkspaceMutations } from './ledger';
import { normalizeEntryPath } from './pathNames';
import { restoreChanges, type RestoredChanges } from './restoredChanges';
import { noteUndoneEdit } from './undoneEdits';

const KEY = 'quorvex.changeRecordSince';
let openedInThisPage = false;

interface Marker {
  root: string;
  since: string;
}

function readMarker(): Marker | null {
  const raw = readLocalJson(KEY) as Partial<Marker> | null;
  return raw && typeof raw.root === 'string' && typeof raw.since === 'string' ? { root: raw.root, since: raw.since } : null;
}

/** Without local storage a reload starts a fresh record. */
function writeMarker(root: string, now: Date): void {
  writeLocal(KEY, JSON.stringify({ root, since: now.toISOString() }));
}

/** The time to restore changes from when this open follows a reload or restart on the same folder; else null (and the record starts now). */
export function changeRecordSince(root: string, now: Date = new Date()): string | null {
  const first = !openedInThisPage;
  openedInThisPage = true;
  const marker = readMarker();
  if (first && marker && sameRoot(marker.root, root)) return marker.since;
  writeMarker(root, now);
  return null;
}

/** The user marked the changes reviewed: a reload no longer brings them back. */
export function markChangesReviewed(root: string | null | undefined, now: Date = new Date()): void {
  if (root) writeMarker(root, now);
}

/** Adds what the ledger restores to the record, leaving paths the window already holds as they are. */
export function mergeRestored(state: WorkspaceState, restored: RestoredChanges): Partial<WorkspaceState> {
  const fresh = (path: string) => !state.changeMetaByPath[path] && !state.changeHistory.some((record) => record.path === path);
  const paths = Object.keys(restored.changeMetaByPath).filter(fresh);
  if (paths.length === 0) return {};
  const changeMetaByPath = { ...state.changeMetaByPath };
  const originalContentByPath = { ...state.originalContentByPath };
  for (const path of paths) {
    changeMetaByPath[path] = restored.changeMetaByPath[path];
    originalContentByPath[path] = restored.originalContentByPath[path];
  }
  const changeHistory = [...state.changeHistory, ...restored.changeHistory.filter((record) => paths.includes(record.path))].sort((a, b) =>
    a.createdAt < b.createdAt ? 1 : a.createdAt > b.createdAt ? -1 : 0,
  );
  return { changeMetaByPath, originalContentByPath, changeHistory };
}

/** After a reload or a restart: the ledger's changes since the folder was opened come back into the record. */
export async function restoreSessionChanges(
  getState: () => WorkspaceState,
  setState: (update: WorkspaceUpdate) => void,
  root: string,
  since: string,
): Promise<void> {
  try {
    const mutations = await listWorkspaceMutations(root, since);
    if (mutations.length === 0) return;
    const restored = await restoreChanges(mutations, async (path) => readWorkspaceFile(getState(), path).catch(() => null));
    setState((s) => (s.desktopWorkspace?.active && sameRoot(s.desktopWorkspace.rootPath, root) ? mergeRestored(s, restored) : {}));
  } catch (error) {
    console.warn('[workspace] Failed to restore the change record:', error);
  }
}

/**
 * The agent's edits undone before this page: every undo the ledger holds names the turn and the
 * files it undid, so the chat's edit cards say so after a reload or a restart too.
 */
export async function restoreUndoneEdits(root: string): Promise<void> {
  try {
    for (const mutation of await listWorkspaceMutations(root, '')) {
      if (mutation.toolName !== 'workspace_undo') continue;
      for (const file of mutation.files) noteUndoneEdit(mutation.turnId, normalizeEntryPath(file.path));
    }
  } catch (error) {
    console.warn('[workspace] Failed to read the undone edits:', error);
  }
}

/** A reload of the page (or a new start of the app), as far as this module knows. */
export function reloadPageForTests(): void {
  openedInThisPage = false;
}

export function resetSessionChangesForTests(): void {
  openedInThisPage = false;
  removeLocal(KEY);
}
