// The changes panel's groups: the store's change record gathered per path.
import { isAtOrUnder } from '../../../workspace/sync/tree';
import type { ChangeAuthor, ChangeMeta, ChangeRecord, DiffStats, WorkspaceState } from '../../../workspace/types';
import { BRAIN_MEMORIES, BRAIN_ROOT, BRAIN_SKILLS } from './displayTree';

export interface ChangeGroup {
  path: string;
  operation: string;
  source: ChangeAuthor;
  diffStats: DiffStats;
  lastModifiedAt: string;
  canUndo: boolean;
  ops: ChangeRecord[];
}

/**
 * One operation's text before and after; null when the record does not know its result. A record
 * brought back from the ledger carries no text before: the change before it ended there, and the
 * oldest started from the path's baseline.
 */
export function opTexts(group: ChangeGroup, index: number, baseline: string | undefined): { before: string; after: string } | null {
  const op = group.ops[index];
  const after = op.operation === 'delete' ? '' : op.afterContent;
  if (typeof after !== 'string') return null;
  const older = group.ops[index + 1];
  const before = op.beforeContent ?? (older ? older.afterContent : baseline) ?? (op.operation === 'add' ? '' : null);
  return typeof before === 'string' ? { before, after } : null;
}

/** Paths the panel never lists or counts. */
export function isOutsideChanges(path: string): boolean {
  if (isAtOrUnder(path, BRAIN_ROOT)) return !(isAtOrUnder(path, BRAIN_SKILLS) || isAtOrUnder(path, BRAIN_MEMORIES));
  return ['/.vantor', '/.git', '/node_modules'].some((base) => isAtOrUnder(path, base));
}

const zero = (): DiffStats => ({ added: 0, removed: 0 });

function time(value: string | null | undefined): number {
  const parsed = Date.parse(value ?? '');
  return Number.isFinite(parsed) ? parsed : 0;
}

export interface ChangesSummary {
  groups: ChangeGroup[];
  totals: DiffStats;
}

type ChangeInput = Pick<WorkspaceState, 'changeMetaByPath' | 'changeHistory' | 'originalContentByPath'>;

export function changeGroups(state: ChangeInput): ChangesSummary {
  const changed = Object.entries(state.changeMetaByPath)
    .filter(([path, meta]) => meta?.status && (meta.status as string) !== 'unmodified' && !isOutsideChanges(path))
    .sort((a, b) => time(b[1].lastModifiedAt) - time(a[1].lastModifiedAt));
  const totals = changed.reduce(
    (sum, [, meta]) => ({ added: sum.added + (meta.diffStats?.added ?? 0), removed: sum.removed + (meta.diffStats?.removed ?? 0) }),
    zero(),
  );
  const metaOf = (path: string): ChangeMeta | undefined => state.changeMetaByPath[path];
  const byPath = new Map<string, ChangeGroup>();
  for (const record of state.changeHistory) {
    if (isOutsideChanges(record.path) || record.undone || (record.operation as string) === 'undo') continue;
    let group = byPath.get(record.path);
    if (!group) {
      const meta = metaOf(record.path);
      group = {
        path: record.path,
        operation: meta?.status ?? record.operation,
        source: meta?.lastModifiedBy ?? record.source,
        diffStats: meta?.diffStats ?? record.diffStats ?? zero(),
        lastModifiedAt: meta?.lastModifiedAt ?? record.createdAt,
        canUndo: false,
        ops: [],
      };
      byPath.set(record.path, group);
    }
    group.ops.push(record);
    if (record.operation === 'add' || typeof record.beforeContent === 'string') group.canUndo = true;
  }
  for (const [path, meta] of changed) {
    if (byPath.has(path)) continue;
    byPath.set(path, {
      path,
      operation: meta.status,
      source: meta.lastModifiedBy,
      diffStats: meta.diffStats ?? zero(),
      lastModifiedAt: meta.lastModifiedAt,
      canUndo: false,
      ops: [
        {
          id: `meta:${path}`,
          path,
          operation: meta.status === 'added' ? 'add' : meta.status === 'deleted' ? 'delete' : 'modify',
          source: meta.lastModifiedBy,
          beforeContent: null,
          afterContent: null,
          diffStats: meta.diffStats ?? zero(),
          createdAt: meta.lastModifiedAt,
        },
      ],
    });
  }
  for (const group of byPath.values()) {
    const meta = metaOf(group.path);
    if (!meta) continue;
    const baseline = state.originalContentByPath[group.path] !== undefined;
    if (meta.rollbackable === false && !baseline) continue;
    if (meta.status === 'added' || meta.rollbackable === true || baseline) group.canUndo = true;
  }
  const groups = Array.from(byPath.values()).sort((a, b) => time(b.lastModifiedAt) - time(a.lastModifiedAt));
  return { groups, totals };
}

/** "A" for an add, "D" for a delete, else "M". */
export function operationLetter(operation: string): 'A' | 'D' | 'M' {
  if (operation === 'add' || operation === 'added') return 'A';
  if (operation === 'delete' || operation === 'deleted') return 'D';
  return 'M';
}

/** Hours, minutes and seconds of a change, two digits each; "Recent change" when unreadable. */
export function changeTimeLabel(value: string | null | undefined): string {
  const parsed = Date.parse(value ?? '');
  if (!Number.isFinite(parsed)) return 'Recent change';
  const at = new Date(parsed);
  const two = (n: number) => String(n).padStart(2, '0');
  return `${two(at.getHours())}:${two(at.getMinutes())}:${two(at.getSeconds())}`;
}
