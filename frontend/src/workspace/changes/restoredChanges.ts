// The change record brought back from the ledger when the page reloads: for
// each file, the chain of applied mutations (newest first), each older one
// ending in the text the next one started from. A file edited since its newest
// change keeps its record (an undo then refuses to take that edit); a file
// that is gone, or back where a deletion left it, has nothing to review.
// Undos are not changes. An undo of a restored record goes through the ledger
// first, which checks the file and marks the mutation rolled back; the text
// before each record serves where the ledger has no mutation to roll back (a
// file moved since, say) and shows the change's own diff.
import { lineDiffStats } from '../lineDiff';
import type { ChangeMeta, ChangeRecord } from '../types';
import { isEmptyDiff } from './changeRecord';
import type { LedgerMutation } from './ledger';
import { MOVE_TOOL } from './movedChanges';
import { normalizeEntryPath } from './pathNames';

/** The id prefix of a record brought back from the ledger. */
export const LEDGER_RECORD_PREFIX = 'ledger:';

export interface RestoredChanges {
  changeHistory: ChangeRecord[];
  changeMetaByPath: Record<string, ChangeMeta>;
  originalContentByPath: Record<string, string>;
}

/** What a file holds now: its text, or null when it is gone. */
export type CurrentText = (path: string) => Promise<string | null>;

interface Step {
  mutation: LedgerMutation;
  operation: 'add' | 'modify' | 'delete';
  before: string;
  after: string;
  createdFolders: string[];
}

/** The window's own tools record as "workspace_…"; every other tool is the agent's. */
const sourceOf = (mutation: LedgerMutation) => (mutation.toolName.startsWith('workspace_') ? 'human' : 'bot');

/**
 * The mutations newest first by their times to the millisecond; the ledger orders them by the
 * second, so a move made within the second of the change it carries would seem to come first.
 * Equal times keep the ledger's order.
 */
export function newestFirst(mutations: readonly LedgerMutation[]): LedgerMutation[] {
  const at = (mutation: LedgerMutation) => {
    const parsed = Date.parse(mutation.createdAt);
    return Number.isFinite(parsed) ? parsed : 0;
  };
  return mutations
    .map((mutation, index) => ({ mutation, index, time: at(mutation) }))
    .sort((a, b) => b.time - a.time || a.index - b.index)
    .map((entry) => entry.mutation);
}

export async function restoreChanges(mutations: readonly LedgerMutation[], current: CurrentText): Promise<RestoredChanges> {
  const byPath = new Map<string, Step[]>();
  // Newest first: a move seen here renames what older mutations did at its old path.
  const movedTo = new Map<string, string>();
  const finalPath = (path: string) => {
    const seen = new Set<string>();
    while (movedTo.has(path) && !seen.has(path)) {
      seen.add(path);
      path = movedTo.get(path)!;
    }
    return path;
  };
  // The folders an undone change of the agent made that still held its other new files: those files take them.
  const handedFolders = new Set<string>();
  for (const mutation of newestFirst(mutations)) {
    if (mutation.toolName === 'workspace_undo') {
      for (const file of mutation.files) for (const folder of file.createdFolders ?? []) handedFolders.add(folder);
      continue;
    }
    if (mutation.toolName === MOVE_TOOL) {
      const from = mutation.files.filter((file) => file.operation === 'delete');
      const to = mutation.files.filter((file) => file.operation === 'add');
      from.forEach((file, index) => {
        if (to[index]) movedTo.set(normalizeEntryPath(file.path), finalPath(normalizeEntryPath(to[index].path)));
      });
      continue;
    }
    for (const file of mutation.files) {
      if (file.operation === 'undo') continue;
      const path = finalPath(normalizeEntryPath(file.path));
      const steps = byPath.get(path) ?? [];
      steps.push({ mutation, operation: file.operation, before: file.beforeContent, after: file.afterContent, createdFolders: file.createdFolders ?? [] });
      byPath.set(path, steps);
    }
  }
  const restored: RestoredChanges = { changeHistory: [], changeMetaByPath: {}, originalContentByPath: {} };
  for (const [path, steps] of byPath) {
    const now = await current(path).catch(() => null);
    const newest = steps[0];
    if (newest.operation === 'delete' ? now !== null : now === null) continue;
    const chain = [newest];
    for (const step of steps.slice(1)) {
      if (step.after !== chain[chain.length - 1].before) break;
      chain.push(step);
    }
    const oldest = chain[chain.length - 1];
    const diffStats = lineDiffStats(oldest.before, newest.operation === 'delete' ? '' : (now ?? ''));
    if (isEmptyDiff(diffStats)) continue;
    for (const step of chain) {
      const handed = step.operation === 'add' && sourceOf(step.mutation) === 'bot' ? [...handedFolders].filter((folder) => path.startsWith(`${folder}/`)) : [];
      const createdFolders = Array.from(new Set([...step.createdFolders, ...handed]));
      restored.changeHistory.push({
        id: `${LEDGER_RECORD_PREFIX}${step.mutation.id}`,
        path,
        operation: step.operation,
        source: sourceOf(step.mutation),
        beforeContent: step.before,
        afterContent: step.after,
        diffStats: lineDiffStats(step.before, step.after),
        createdAt: step.mutation.createdAt,
        ...(createdFolders.length > 0 ? { createdFolders } : {}),
      });
    }
    restored.changeMetaByPath[path] = {
      status: newest.operation === 'delete' ? 'deleted' : oldest.operation === 'add' ? 'added' : 'modified',
      lastModifiedBy: sourceOf(newest.mutation),
      lastModifiedAt: newest.mutation.createdAt,
      diffStats,
      rollbackable: true,
    };
    restored.originalContentByPath[path] = oldest.before;
  }
  restored.changeHistory.sort((a, b) => (a.createdAt < b.createdAt ? 1 : a.createdAt > b.createdAt ? -1 : 0));
  return restored;
}
