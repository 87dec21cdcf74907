// What the sidebar and its header button say: the button's title, a row's
// status line and the place of the run menu.
import { statusClass, statusLabel, type RoduzazedJob } from '../../../roduzazed/jobRecord';
import { folderName, runAge, runDuration } from '../../../roduzazed/runFormat';

/** The header button's title and label. */
export function sidebarToggleTitle(open: boolean, runningCount: number): string {
  if (!open) return 'Open Roduzazed Autonomous';
  return `Close Roduzazed (${runningCount} ${runningCount === 1 ? 'goal' : 'goals'} running)`;
}

/** The header button's marks: running while a job runs, done when a past job is done and none runs. */
export function sidebarToggleMarks(jobs: { running: readonly RoduzazedJob[]; past: readonly RoduzazedJob[] }): { running: boolean; completed: boolean } {
  const running = jobs.running.some((job) => statusClass(job) === 'live');
  return { running, completed: !running && jobs.past.some((job) => job.status === 'done') };
}

/** When a run ended, else when it started. */
const lastMoment = (job: RoduzazedJob) => job.finishedAtMs ?? job.startedAtMs;

/** An in-progress row's status line: the status word, the duration (live) or age, and the folder. */
export function runRowMeta(job: RoduzazedJob, now: number): string {
  const live = statusClass(job) === 'live';
  const time = live ? runDuration(job.startedAtMs, now) : runAge(lastMoment(job), now);
  return [statusLabel(job), time, folderName(job.projectFolder)].filter(Boolean).join(' · ');
}

/** A past row's line: the outcome and the folder. */
export function pastRowTitle(job: RoduzazedJob): string {
  const outcome = job.outcomeIntent.replace(/\s+/g, ' ').trim() || 'Roduzazed run';
  const folder = folderName(job.projectFolder);
  return folder ? `${outcome} · ${folder}` : outcome;
}

export const pastRowAge = (job: RoduzazedJob, now: number) => runAge(lastMoment(job), now);

/** The line under an in-progress row's outcome: its blocker, else its summary. */
export const runRowNote = (job: RoduzazedJob) => job.blocker?.trim() || job.summary.trim();

export const MENU_WIDTH = 148;
export const MENU_HEIGHT = 112;
export const MENU_MARGIN = 8;

/**
 * The run menu's place for its button: under it and right-aligned to it, kept 8 pixels inside the
 * window, and above it when there is less room below than the menu's height and more above.
 */
export function runMenuPlacement(button: { top: number; bottom: number; right: number }, viewport: { width: number; height: number }): { left: number; top: number; above: boolean } {
  const left = Math.max(MENU_MARGIN, Math.min(button.right - MENU_WIDTH, viewport.width - MENU_WIDTH - MENU_MARGIN));
  const below = viewport.height - button.bottom;
  const above = below < MENU_HEIGHT && button.top > below;
  const wanted = above ? button.top - MENU_HEIGHT : button.bottom;
  const top = Math.max(MENU_MARGIN, Math.min(wanted, viewport.height - MENU_HEIGHT - MENU_MARGIN));
  return { left, top, above };
}
