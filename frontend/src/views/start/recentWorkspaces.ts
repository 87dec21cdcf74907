// The recent workspaces the get-started stage lists.
import type { CommandAnswer } from '../../core/bridge';

export const RECENT_ROWS = 5;

export interface RecentRow {
  id: string;
  kind: 'local';
  name: string;
  detail: string;
  time: number;
  /** The folder is no longer there (the core looked when it listed it): listed, marked, not opened. */
  missing: boolean;
}

export const MISSING_LABEL = 'Missing';
export const missingFolderText = (path: string) => `${path} is no longer there. Open Folder picks another.`;

/** One recent workspace as the core lists it. */
export type ListedWorkspace = CommandAnswer<'vantor_list_recent_workspaces'>[number];

/** The core's list as rows: newest first, at most five; entries without a path are left out. */
export function recentRows(answer: readonly ListedWorkspace[] | null): RecentRow[] {
  if (!Array.isArray(answer)) return [];
  const rows: RecentRow[] = [];
  for (const raw of answer) {
    if (!raw || typeof raw !== 'object') continue;
    const path = typeof raw.path === 'string' ? raw.path.trim() : '';
    if (!path) continue;
    const opened = Number(raw.openedAt);
    const name = typeof raw.name === 'string' && raw.name.trim() ? raw.name.trim() : path;
    rows.push({ id: `local:${path}`, kind: 'local', name, detail: path, time: Number.isFinite(opened) ? opened : 0, missing: raw.missing === true });
  }
  return rows.sort((a, b) => b.time - a.time).slice(0, RECENT_ROWS);
}
