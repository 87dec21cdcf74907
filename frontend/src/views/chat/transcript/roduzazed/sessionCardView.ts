// What a Roduzazed session card shows: its status word, its title, which
// texts its body holds and its footer, from the card's session record and the
// job as the window knows it now.
import { text } from '../../../../feed/feedItem';
import type { RoduzazedSessionCard } from '../../../../core/pageRecords.generated';
import { sessionOfMetadata, usageOfCard } from '../../../../roduzazed/coding/sessionCards';
import { EMPTY_DISK_PULSE, NO_USAGE, normalisePausedText, normaliseRoduzazedJob, statusClass, isResumableJob, type RoduzazedJob } from '../../../../roduzazed/jobRecord';
import { usageLongLine } from '../../../../roduzazed/runFormat';

export const RESUMED_DIVIDER = '---- RODUZAZED RESUMED ----';
export const LITE_FOOTER = 'Continues this chat until this is done. Take control anytime.';
export const FULL_FOOTER = 'Autonomous mode. Pause anytime to regain control.';

export interface SessionCardModel {
  status: string;
  jobId: string;
  threadId: string;
  /** "divider" for a resumed card, "start" for a start card, else "end". */
  form: 'divider' | 'start' | 'end';
  word: string;
  title: string;
  lite: boolean;
  outcome: string;
  briefing: string;
  summary: string;
  usageLine: string;
  footer: string;
  canResume: boolean;
  canEditBriefing: boolean;
}

const LIVE = new Set(['running', 'cancelling']);

export function statusWord(status: string): string {
  if (status === 'started' || LIVE.has(status)) return 'WORKING';
  if (status === 'paused') return 'PAUSED';
  if (status === 'failed') return 'FAILED';
  if (status === 'blocked') return 'BLOCKED';
  if (status === 'cancelled') return 'CANCELLED';
  return 'COMPLETED';
}

export function cardTitle(status: string, summary: string): string {
  if (status === 'started' || status === 'resumed' || LIVE.has(status)) return '';
  if (status === 'paused') return summary || 'Roduzazed paused.';
  if (status === 'failed') return 'Roduzazed run failed.';
  if (status === 'blocked') return 'Roduzazed blocked.';
  if (status === 'cancelled') return 'Roduzazed run cancelled.';
  return 'Task complete.';
}

/** The job a card speaks of: the window's record when it has one, else one read from the card. */
export function cardJob(card: RoduzazedSessionCard, known: RoduzazedJob | null): RoduzazedJob | null {
  if (known) return known;
  const job = normaliseRoduzazedJob({
    id: text(card.jobId),
    status: text(card.status),
    outcomeIntent: text(card.outcomeIntent),
    summary: text(card.summary),
    projectFolder: text(card.projectFolder),
    runOwner: '',
    kind: text(card.jobKind),
    briefing: text(card.briefing),
    threadId: text(card.threadId),
    pauseReason: text(card.pauseReason),
    rounds: 0,
    startedAtMs: 0,
    hasSeal: card.hasSeal,
    diskPulse: EMPTY_DISK_PULSE,
    usage: NO_USAGE,
  });
  return job && { ...job, usage: usageOfCard(card.usage) };
}

/** The status of the newest session card of job `jobId` among `items` ('' when there is none). */
export function newestCardStatus(items: readonly { metadata?: Record<string, unknown>; payload?: unknown }[], jobId: string): string {
  if (!jobId) return '';
  for (let index = items.length - 1; index >= 0; index -= 1) {
    const session = sessionOfMetadata(items[index].metadata);
    if (session && text(session.jobId) === jobId) return text(session.status).toLowerCase() || 'started';
  }
  return '';
}

/**
 * `newest` is the status of the newest card of the same job in the thread: when the window does not
 * know the job (a Lite job that has ended is no longer listed), an end or pause card after the start
 * card says the run is no longer under way.
 */
export function sessionCardModel(session: RoduzazedSessionCard, known: RoduzazedJob | null, liveLite: RoduzazedJob | null, newest = ''): SessionCardModel {
  const status = text(session.status).toLowerCase() || 'started';
  const job = cardJob(session, known);
  const lite = text(session.jobKind) === 'lite' || job?.kind === 'lite';
  // The core's stored wording, read as the window reads every job record (a cancel's "Task Ready to
  // Begin" says nothing of how the run ended, and no card shows it).
  const summary = normalisePausedText(text(session.summary), session.hasSeal || job?.hasSeal === true);
  const usage = usageOfCard(session.usage);
  const form = status === 'resumed' ? 'divider' : status === 'started' ? 'start' : 'end';
  // A start card tells of a run under way: once the window knows the run is held or over, the card
  // says only that it started, and offers no more to pause or take control.
  const underWay = form !== 'start' || (known ? statusClass(known) === 'live' : !newest || newest === 'started' || newest === 'resumed');
  const liteLive = Boolean(lite && liveLite && statusClass(liveLite) === 'live' && (!text(session.jobId) || liveLite.id === text(session.jobId)));
  return {
    status,
    jobId: text(session.jobId),
    threadId: text(session.threadId),
    form,
    word: underWay ? statusWord(status) : 'STARTED',
    title: cardTitle(status, summary),
    lite,
    outcome: text(session.outcomeIntent) || job?.outcomeIntent || '',
    briefing: (liteLive ? liveLite?.briefing : '') || text(session.briefing) || job?.briefing || '',
    summary,
    usageLine: usage ? usageLongLine(usage) : '',
    footer: !underWay ? '' : lite ? LITE_FOOTER : FULL_FOOTER,
    canResume: status === 'paused' && Boolean(job && isResumableJob(job)),
    canEditBriefing: form === 'start' && liteLive,
  };
}
