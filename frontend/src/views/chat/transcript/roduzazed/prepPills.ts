// The preparation progress of a group of consecutive preparation rows: one
// step per kind (the strongest phase kept), in the preparation's order, of
// which the transcript draws the build and render checks as pills.
import type { FeedItem } from '../../../../feed/feedItem';
import { prepStepOf, type PrepPhase, type PrepStep } from '../../../../roduzazed/coding/prepSteps';

const ORDER = ['scaffold', 'next_install', 'research', 'planning', 'build_check', 'render_check'];
const DRAWN = new Set(['build_check', 'render_check']);
const STRENGTH: Record<PrepPhase, number> = { running: 3, error: 2, done: 1 };

export interface PrepChip {
  text: string;
  state: 'active' | 'done' | 'listed';
}

export interface PrepPill {
  kind: string;
  phase: PrepPhase;
  label: string;
  mark: '' | '\u2713' | '\u2717';
  chips: PrepChip[];
  detail: string;
}

/** One step per kind: of several, the strongest phase (running, error, done); a later equal one replaces an earlier. */
export function groupSteps(rows: readonly FeedItem[]): PrepStep[] {
  const byKind = new Map<string, PrepStep>();
  const arrival: string[] = [];
  for (const row of rows) {
    const step = prepStepOf(row);
    if (!step) continue;
    const held = byKind.get(step.kind);
    if (!held) arrival.push(step.kind);
    if (!held || STRENGTH[step.phase] >= STRENGTH[held.phase]) byKind.set(step.kind, step);
  }
  const rank = (kind: string) => {
    const at = ORDER.indexOf(kind);
    return at >= 0 ? at : ORDER.length + arrival.indexOf(kind);
  };
  return [...byKind.values()].sort((a, b) => rank(a.kind) - rank(b.kind));
}

/** The chips of a step: while it runs its listed texts, marked active or done; once settled, all done. */
export function stepChips(step: PrepStep): PrepChip[] {
  const listed = [...(step.searchRepoForStrings ?? []), ...(step.webQueries ?? []), ...(step.pathsToRead ?? [])];
  const active = new Set([...(step.activeSearchStrings ?? []), ...(step.activeWebQueries ?? []), ...(step.activeOpenPaths ?? [])]);
  const done = new Set([...(step.doneSearchStrings ?? []), ...(step.doneWebQueries ?? []), ...(step.doneOpenPaths ?? [])]);
  const seen = new Set<string>();
  const chips: PrepChip[] = [];
  for (const entry of [...listed, ...active, ...done]) {
    if (seen.has(entry)) continue;
    seen.add(entry);
    const state = step.phase !== 'running' || done.has(entry) ? 'done' : active.has(entry) ? 'active' : 'listed';
    chips.push({ text: entry, state });
  }
  return chips;
}

export function prepPills(rows: readonly FeedItem[]): PrepPill[] {
  return groupSteps(rows)
    .filter((step) => DRAWN.has(step.kind))
    .map((step) => ({
      kind: step.kind,
      phase: step.phase,
      label: step.label,
      mark: step.phase === 'done' ? '\u2713' : step.phase === 'error' ? '\u2717' : '',
      chips: stepChips(step),
      detail: step.phase === 'error' ? step.detail ?? '' : '',
    }));
}
