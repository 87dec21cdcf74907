// The rows of the chat history dock: the listed threads with the active one
// first, the search, the archive and each row's activity light.
import type { ThreadIndexEntry, ThreadRecord } from '../../../threads/threadRecords';
import { roduzazedJobOf } from '../../../threads/threadRecords';

export interface HistoryRow {
  id: string;
  title: string;
  summary: string;
  status: string;
  updatedAt: string | null;
  turnCount: number;
  roduzazedJobId: string;
}

function rowOf(entry: ThreadIndexEntry): HistoryRow {
  return {
    id: entry.id,
    title: entry.title,
    summary: entry.summary,
    status: entry.status,
    updatedAt: entry.updatedAt,
    turnCount: entry.turnCount,
    roduzazedJobId: entry.roduzazedJobId ?? '',
  };
}

/** The listed threads, plus the active thread when it is new (no turns, no Roduzazed job); the active row first. */
export function historyRows(listed: readonly ThreadIndexEntry[], active: ThreadRecord | null, activeId: string): HistoryRow[] {
  const rows = listed.map(rowOf);
  if (active && active.id && !rows.some((row) => row.id === active.id) && !roduzazedJobOf(active) && (active.turns?.length ?? 0) === 0) {
    rows.push({
      id: active.id,
      title: typeof active.title === 'string' ? active.title : '',
      summary: typeof active.summary === 'string' ? active.summary : '',
      status: typeof active.status === 'string' ? active.status : 'active',
      updatedAt: typeof active.updatedAt === 'string' ? active.updatedAt : null,
      turnCount: 0,
      roduzazedJobId: '',
    });
  }
  const first = rows.filter((row) => row.id === activeId);
  return [...first, ...rows.filter((row) => row.id !== activeId)];
}

export function matchesQuery(row: HistoryRow, query: string): boolean {
  const needle = query.trim().toLowerCase();
  if (!needle) return true;
  return `${row.title}\n${row.summary}`.toLowerCase().includes(needle);
}

export function splitArchived(rows: readonly HistoryRow[]): { active: HistoryRow[]; archived: HistoryRow[] } {
  return { active: rows.filter((row) => row.status !== 'archived'), archived: rows.filter((row) => row.status === 'archived') };
}

export const ROW_HEIGHT = 32;
export const ARCHIVE_HEADING = 22;
export const MAX_DOCK_HEIGHT = 360;

/** The dock's height before the user drags it: 1 to 4 rows. */
export function autoDockHeight(rowCount: number): number {
  return Math.min(4, Math.max(1, rowCount)) * ROW_HEIGHT;
}

export function clampDockHeight(height: number): number {
  return Math.min(MAX_DOCK_HEIGHT, Math.max(0, height));
}

export function emptyText(searching: boolean): string {
  return searching ? 'No conversations match.' : 'No chats yet';
}
