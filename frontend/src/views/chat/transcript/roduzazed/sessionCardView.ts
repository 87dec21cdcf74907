// What a Roduzazed session card shows: its status word, its title, which
// texts its body holds and its footer, from the card's session record and the
// job as the window knows it now.
import { isObject, text } from '../../../../feed/feedItem';
import { normaliseRoduzazedJob, normaliseUsage, statusClass, isResumableJob, type RoduzazedJob } from '../../../../roduzazed/jobRecord';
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
  return 'COMPLETED';
}

export function cardTitle(status: string, summary: string): string {
  if (status === 'started' || status === 'resumed' || LIVE.has(status)) return '';
  if (status === 'paused') return summary || 'Roduzazed paused.';
  if (status === 'failed') return 'Roduzazed run failed.';
  if (status === 'blocked') return 'Roduzazed blocked.';
  return 'Task complete.';
}

/** The job a card speaks of: the window's record when it has one, else one read from the card. */
export function cardJob(session: Record<string, unknown>, known: RoduzazedJob | null): RoduzazedJob | null {
  if (known) return known;
  const id = text(session.jobId);
  if (!id) return null;
  return normaliseRoduzazedJob({ ...session, id, kind: session.jobKind });
}

export function sessionCardModel(session: Record<string, unknown>, known: RoduzazedJob | null, liveLite: RoduzazedJob | null): SessionCardModel {
  const status = text(session.status).toLowerCase() || 'started';
  const job = cardJob(session, known);
  const lite = text(session.jobKind) === 'lite' || job?.kind === 'lite';
  const summary = text(session.summary);
  const usage = normaliseUsage(isObject(session.usage) ? session.usage : null);
  const form = status === 'resumed' ? 'divider' : status === 'started' ? 'start' : 'end';
  const liteLive = Boolean(lite && liveLite && statusClass(liveLite) === 'live' && (!text(session.jobId) || liveLite.id === text(session.jobId)));
  return {
    status,
    jobId: text(session.jobId),
    threadId: text(session.threadId),
    form,
    word: statusWord(status),
    title: cardTitle(status, summary),
    lite,
    outcome: text(session.outcomeIntent) || job?.outcomeIntent || '',
    briefing: (liteLive ? liveLite?.briefing : '') || text(session.briefing) || job?.briefing || '',
    summary,
    usageLine: usage ? usageLongLine(usage) : '',
    footer: lite ? LITE_FOOTER : FULL_FOOTER,
    canResume: status === 'paused' && Boolean(job && isResumableJob(job)),
    canEditBriefing: form === 'start' && liteLive,
  };
}
