// The paused card of a held job in its coding chat. The window's cards live
// only as long as the page, so a job that was paused before the app last
// quit has none: once the window learns of such a job, it writes the card
// again, so the chat still offers Resume.
import { isObject } from '../../feed/feedItem';
import { threadFeedItem } from '../../feed/feedStore';
import type { RoduzazedJob } from '../jobRecord';
import { sessionBookendId } from '../windowEvents';
import { writeSessionCard } from './sessionCards';

/** Jobs whose paused card this page has made sure of. */
const ensured = new Set<string>();

function hasBookend(threadId: string, jobId: string): boolean {
  const id = sessionBookendId(threadId, jobId);
  return isObject(threadFeedItem(threadId, id)?.payload);
}

/** Writes the paused card of every held full or design job whose chat has no end card yet. */
export function ensurePausedCards(jobs: readonly RoduzazedJob[]): void {
  for (const job of jobs) {
    if (job.kind === 'lite' || job.status !== 'paused' || !job.threadId) {
      if (job.status !== 'paused') ensured.delete(job.id);
      continue;
    }
    if (ensured.has(job.id)) continue;
    ensured.add(job.id);
    if (hasBookend(job.threadId, job.id)) continue;
    try {
      writeSessionCard({
        threadId: job.threadId,
        jobId: job.id,
        status: 'paused',
        summary: job.summary || job.blocker || '',
        outcomeIntent: job.outcomeIntent,
        projectFolder: job.projectFolder,
        hasSeal: job.hasSeal,
        pauseReason: job.pauseReason,
        usage: job.usage,
        jobKind: job.kind === 'design' ? 'design' : undefined,
      });
    } catch (error) {
      console.warn('[roduzazed-coding] failed to append Roduzazed pause card:', error);
    }
  }
}

export function resetPausedCardsForTests(): void {
  ensured.clear();
}
