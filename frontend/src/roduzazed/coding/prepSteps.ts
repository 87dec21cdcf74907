// The preparation rows of a coding thread: one system row per step kind
// (scaffold, install, research, planning, build and render checks) whose
// phase and lists a later call of the same kind updates. The labels come from
// the kind, the phase and what the step lists, unless the caller names one.
import type { PrepActivity, VerificationReceipt } from '../../core/pageRecords.generated';
import { isObject, metaOf, text, type FeedItem } from '../../feed/feedItem';
import { threadFeedItem, upsertThreadFeedItem } from '../../feed/feedStore';

export type PrepKind = 'scaffold' | 'next_install' | 'research' | 'planning' | 'build_check' | 'render_check';
export type PrepPhase = 'running' | 'done' | 'error';

export const PREP_LIST_KEYS = [
  'searchRepoForStrings',
  'webQueries',
  'pathsToRead',
  'activeSearchStrings',
  'doneSearchStrings',
  'activeWebQueries',
  'doneWebQueries',
  'activeOpenPaths',
  'doneOpenPaths',
] as const;
export type PrepListKey = (typeof PREP_LIST_KEYS)[number];

export type PrepLists = Partial<Record<PrepListKey, string[]>>;

export interface PrepStep extends PrepLists {
  kind: string;
  phase: PrepPhase;
  label: string;
  detail?: string;
}

/** What a caller gives: the kind, the phase, and optionally a label, a detail and lists. */
export interface PrepStepInput extends PrepLists {
  kind: string;
  phase?: string;
  label?: string;
  detail?: string;
}

export const prepRowId = (threadId: string, kind: string) => `${threadId}:roduzazed-prep:${kind}`;

export const prepPhase = (value: unknown): PrepPhase => (value === 'done' || value === 'error' ? value : 'running');

/** The texts of a list: blank entries dropped, repeats (compared case-insensitively) dropped, the first spelling kept. */
export function cleanList(value: unknown): string[] {
  if (!Array.isArray(value)) return [];
  const seen = new Set<string>();
  const out: string[] = [];
  for (const entry of value) {
    const shown = text(entry);
    const key = shown.toLowerCase();
    if (!shown || seen.has(key)) continue;
    seen.add(key);
    out.push(shown);
  }
  return out;
}

type Labels = Record<PrepPhase, string>;

const FIXED_LABELS: Record<string, Labels> = {
  build_check: { running: 'Running build check', done: 'Build checked', error: 'Build check failed' },
  render_check: { running: 'Running render check', done: 'Render checked', error: 'Render check failed' },
  planning: { running: 'Preparing\u2026', done: 'Ready', error: 'Planning failed' },
  scaffold: { running: 'Scaffolding\u2026', done: 'Scaffolded', error: 'Scaffold failed' },
  next_install: { running: 'Scaffolding\u2026', done: 'Scaffolded', error: 'Scaffold failed' },
};

const RESEARCH_PATHS: Labels = { running: 'Opening files\u2026', done: 'Files ready', error: 'Couldn\u2019t open files' };
const RESEARCH_WEB: Labels = { running: 'Doing some web research\u2026', done: 'Web research done', error: 'Web research failed' };
const RESEARCH_NOTHING: Labels = { running: 'Preparing\u2026', done: 'Ready', error: 'Prep failed' };

/** The label of a step when the caller gives none. */
export function prepStepLabel(kind: string, phase: PrepPhase, lists: PrepLists = {}): string {
  const fixed = FIXED_LABELS[kind];
  if (fixed) return fixed[phase];
  if (kind !== 'research') return RESEARCH_NOTHING[phase];
  const paths = (lists.pathsToRead?.length ?? 0) > 0;
  const searches = (lists.searchRepoForStrings?.length ?? 0) > 0;
  const web = (lists.webQueries?.length ?? 0) > 0;
  if (paths) return RESEARCH_PATHS[phase];
  if (searches) return phase === 'running' ? (web ? 'Researching\u2026' : 'Searching\u2026') : phase === 'done' ? 'Mapped' : 'Search failed';
  if (web) return RESEARCH_WEB[phase];
  return RESEARCH_NOTHING[phase];
}

/** The step a row holds, or null for a row that is not a preparation row. */
export function prepStepOf(item: FeedItem | undefined): PrepStep | null {
  const step = metaOf(item).prepStep;
  if (!isObject(step) || !text(step.kind)) return null;
  const out: PrepStep = { kind: text(step.kind), phase: prepPhase(step.phase), label: text(step.label) };
  if (text(step.detail)) out.detail = text(step.detail);
  for (const key of PREP_LIST_KEYS) {
    const list = cleanList(step[key]);
    if (list.length > 0) out[key] = list;
  }
  return out;
}

/** The step a call makes of the row's current step: lists the call leaves out kept, a finished step's done lists filled. */
export function mergePrepStep(previous: PrepStep | null, input: PrepStepInput): PrepStep {
  const kind = text(input.kind);
  const phase = prepPhase(input.phase);
  const lists: PrepLists = {};
  for (const key of PREP_LIST_KEYS) {
    const given = cleanList(input[key]);
    const kept = given.length > 0 ? given : previous?.[key] ?? [];
    if (kept.length > 0) lists[key] = kept;
  }
  if (phase === 'done') {
    const fill = (done: PrepListKey, known: PrepListKey) => {
      const all = cleanList([...(lists[done] ?? []), ...(lists[known] ?? [])]);
      if (all.length > 0) lists[done] = all;
    };
    fill('doneSearchStrings', 'searchRepoForStrings');
    fill('doneWebQueries', 'webQueries');
    fill('doneOpenPaths', 'pathsToRead');
  }
  const step: PrepStep = { kind, phase, label: text(input.label) || prepStepLabel(kind, phase, lists) };
  const detail = text(input.detail);
  if (detail) step.detail = detail;
  for (const key of PREP_LIST_KEYS) if (lists[key]) step[key] = lists[key];
  return step;
}

/** Writes (or updates) the step's row in the thread's feed. */
export function appendPrepStep(threadId: string, input: PrepStepInput): PrepStep | null {
  const thread = threadId.trim();
  const kind = text(input.kind);
  if (!thread || !kind) return null;
  const id = prepRowId(thread, kind);
  const row = threadFeedItem(thread, id);
  const step = mergePrepStep(prepStepOf(row), input);
  upsertThreadFeedItem(thread, {
    id,
    createdAt: row?.createdAt ?? new Date().toISOString(),
    type: 'system',
    role: 'system',
    content: step.label,
    // The step also as the payload, so that a change of its lists alone is a change of the row.
    payload: step,
    metadata: { createdBy: 'runtime', roduzazedOnly: false, specialtyKind: step.phase === 'error' ? 'prep_failure' : 'prep_notice', prepStep: step },
  });
  return step;
}

/** The step a row of the thread holds for a kind, or null. */
export function threadPrepStep(threadId: string, kind: string): PrepStep | null {
  const id = prepRowId(threadId.trim(), kind);
  return prepStepOf(threadFeedItem(threadId, id));
}

/** The step of a `prep_activity` notice, or null for a kind it does not show. */
export function prepStepFromActivity(activity: PrepActivity): PrepStepInput | null {
  const given = text(activity.kind);
  const framework = 'framework' in activity ? text(activity.framework) : '';
  let kind: string;
  if (given === 'scaffold' || given === 'next_install') kind = framework.toLowerCase() === 'next' ? 'next_install' : 'scaffold';
  else if (given === 'research' || given === 'build_check' || given === 'render_check') kind = given;
  else return null;
  const step: PrepStepInput = { kind, phase: prepPhase(activity.phase) };
  if ('jobId' in activity) {
    if (activity.pathsToRead) step.pathsToRead = cleanList(activity.pathsToRead);
    if (activity.searchRepoForStrings) step.searchRepoForStrings = cleanList(activity.searchRepoForStrings);
  }
  return step;
}

/** The step of a sealed turn's verification receipt: a build or render check, failed or done, the failure's output as detail. */
export function prepStepFromReceipt(receipt: VerificationReceipt): PrepStepInput {
  const kind = receipt.kind === 'automatic_build_check' ? 'build_check' : 'render_check';
  const failed = receipt.status === 'failed';
  const step: PrepStepInput = { kind, phase: failed ? 'error' : 'done' };
  const detail = failed ? text(receipt.detail) || text(receipt.summary) : '';
  if (detail) step.detail = detail;
  return step;
}
