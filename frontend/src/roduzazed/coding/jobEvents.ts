// The job events this window's coding responder turns into rows, cards and
// locks: the wake feed, the finish and the pause of a job, the core's kill of
// job targets, and the notices the host-turn listener hands over (release,
// preparation steps, the start of preparation).
import { currentWindowLabel } from '../../core/bridge';
import { readBeginPrepNotice, readHostTurnKill, readReleaseNotice, readRoduzazedFeedItem, readRoduzazedJobReport, type RoduzazedJobReport } from '../../core/pageRecords.generated';
import { text } from '../../feed/feedItem';
import {
  cancelJob,
  endCardJobs,
  finishedJobs,
  forgetOwner,
  forgetSlots,
  forgetTopology,
  jobOwner,
  jobSlots,
  sendLock,
  settledJobs,
  settleRelease,
  slotA,
  stopJobThreads,
} from './jobBindings';
import type { PrepStepSource } from '../../turn/hostTurn/notices';
import { markPlanning } from './planningStep';
import { appendPrepStep, prepStepFromActivity, prepStepFromReceipt } from './prepSteps';
import { writeSessionCard } from './sessionCards';
import { applyRoduzazedFeedItem } from './wakeFeed';

/** A job report is this window's when its label is this window's, or, without a label, when this window has the job's slot A bound. */
export function isThisWindowsJob(report: Pick<RoduzazedJobReport, 'jobId' | 'windowLabel'>, windowLabel: string): boolean {
  const label = text(report.windowLabel);
  if (label) return label === windowLabel;
  return Boolean(slotA(text(report.jobId)));
}

/** `vantor://roduzazed-feed`: a wake record for a bound job that has not settled. */
export function onRoduzazedFeed(payload: unknown, windowLabel = currentWindowLabel()): boolean {
  const item = readRoduzazedFeedItem(payload);
  if (!item) return false;
  const jobId = item.jobId.trim();
  const label = item.windowLabel.trim();
  if (!jobId || !jobSlots(jobId) || settledJobs.has(jobId) || (label && label !== windowLabel)) return false;
  const threadId = item.threadId.trim() || slotA(jobId);
  const applied = applyRoduzazedFeedItem(item, threadId);
  markPlanning(threadId, 'done');
  return applied;
}

function bookendOf(report: RoduzazedJobReport, status: string) {
  return {
    status,
    summary: text(report.summary) || text(report.blocker),
    outcomeIntent: text(report.outcomeIntent),
    projectFolder: text(report.projectFolder),
    hasSeal: report.hasSeal,
    pauseReason: text(report.pauseReason) || null,
    usage: report.usage,
  };
}

/** `vantor://roduzazed-finished`: the job settled (or paused) in this window: lock or unlock, then the bookend card. */
export function onRoduzazedFinished(payload: unknown, windowLabel = currentWindowLabel()): boolean {
  const report = readRoduzazedJobReport(payload);
  if (!report) return false;
  const jobId = text(report.jobId);
  if (!jobId || !isThisWindowsJob(report, windowLabel)) return false;
  const status = text(report.status).toLowerCase() || 'done';
  const paused = status === 'paused';
  if (paused ? endCardJobs.has(jobId) : finishedJobs.has(jobId)) return false;
  const bound = jobSlots(jobId);
  const threadId = text(report.threadId) || bound?.a || '';
  const card = bookendOf(report, status);
  settledJobs.add(jobId);
  if (paused) {
    sendPausedLock(jobId, threadId, card);
  } else {
    endCardJobs.add(jobId);
    finishedJobs.add(jobId);
    forgetTopology(jobId);
    const owner = jobOwner(jobId);
    forgetSlots(jobId);
    forgetOwner(jobId);
    sendLock(jobId, { locked: false, status, threadId: threadId || null, threadIdB: bound?.b || null, runOwner: owner || undefined });
  }
  markPlanning(threadId, 'done');
  try {
    writeSessionCard({ threadId, jobId, ...card });
  } catch (error) {
    console.warn('[roduzazed-coding] failed to append Roduzazed session card:', error);
  }
  return true;
}

/** The lock of a paused job: its chats stay the Roduzazed's, held. */
function sendPausedLock(jobId: string, threadId: string, card: { outcomeIntent: string; projectFolder: string }): void {
  sendLock(jobId, {
    locked: true,
    status: 'paused',
    threadId: threadId || null,
    threadIdB: jobSlots(jobId)?.b || null,
    outcomeIntent: card.outcomeIntent,
    projectFolder: card.projectFolder,
    runOwner: jobOwner(jobId) || undefined,
  });
}

/** `vantor://roduzazed-paused`: unless the job already ended, a paused lock and a paused bookend card. */
export function onRoduzazedPaused(payload: unknown, windowLabel = currentWindowLabel()): boolean {
  const report = readRoduzazedJobReport(payload);
  if (!report) return false;
  const jobId = text(report.jobId);
  if (!jobId || !isThisWindowsJob(report, windowLabel) || endCardJobs.has(jobId)) return false;
  const bound = jobSlots(jobId);
  const threadId = text(report.threadId) || bound?.a || '';
  const card = bookendOf(report, 'paused');
  sendPausedLock(jobId, threadId, card);
  markPlanning(threadId, 'done');
  try {
    writeSessionCard({ threadId, jobId, ...card });
  } catch (error) {
    console.warn('[roduzazed-coding] failed to append Roduzazed pause card:', error);
  }
  return true;
}

/** `vantor://host-turn-kill` for jobs: a target paused only stops its threads (the job waits), a cancelled one ends. */
export function onJobKill(payload: unknown): void {
  const kill = readHostTurnKill(payload);
  if (!kill || !('targets' in kill)) return;
  for (const target of kill.targets) {
    const jobId = text(target.jobId);
    if (!jobId) continue;
    if (target.reason === 'pause') stopJobThreads(jobId);
    else cancelJob(jobId);
  }
}

/** A preparation notice (or a sealed turn's verification receipt) as a step row of its thread. */
export function writePrepNotice(source: PrepStepSource): void {
  if ('receipt' in source) {
    appendPrepStep(source.threadId.trim() || slotA(source.jobId.trim()), prepStepFromReceipt(source.receipt));
    return;
  }
  const { activity } = source;
  const step = prepStepFromActivity(activity);
  if (!step) return;
  const jobId = 'jobId' in activity ? activity.jobId.trim() : '';
  appendPrepStep(activity.threadId.trim() || slotA(jobId), step);
}

/** The Roduzazed notices the host-turn listener hands over, each read as the core writes it; false for any other action. */
export function onRoduzazedNotify(action: string, body: unknown): boolean {
  if (action === 'release') {
    const notice = readReleaseNotice(body);
    if (notice) settleRelease(notice.jobId.trim(), notice.completion);
    return true;
  }
  if (action === 'begin_prep') {
    const notice = readBeginPrepNotice(body);
    if (notice) markPlanning(notice.threadId.trim() || slotA(notice.jobId.trim()), 'running');
    return true;
  }
  return false;
}
