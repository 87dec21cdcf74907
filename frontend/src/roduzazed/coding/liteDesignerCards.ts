// The cards of Lite and designer jobs in their chat: a Lite job's end, the
// user's interjections and the Roduzazed's replies to them, and a designer
// run's start and end (its design system text under the summary).
import {
  readDesignerFinishedEvent,
  readDesignerStartedEvent,
  readLiteFinishedEvent,
  readLiteInterjectEvent,
  type DesignerFinishedEvent,
} from '../../core/pageRecords.generated';
import { text } from '../../feed/feedItem';
import { upsertThreadFeedItem } from '../../feed/feedStore';
import { writeSessionCard } from './sessionCards';
import { RODUZAZED_MARKS } from './wakeFeed';

/** `vantor://roduzazed-lite-finished`: the Lite job's bookend card in its chat; none without a thread. */
export function onLiteFinished(payload: unknown): boolean {
  const finished = readLiteFinishedEvent(payload);
  const threadId = text(finished?.threadId);
  if (!finished || !threadId) return false;
  writeSessionCard({
    threadId,
    jobId: finished.jobId.trim(),
    jobKind: finished.jobKind,
    status: text(finished.status).toLowerCase() || 'done',
    summary: text(finished.summary) || text(finished.blocker),
    outcomeIntent: text(finished.outcomeIntent),
    projectFolder: text(finished.projectFolder),
    pauseReason: text(finished.pauseReason) || null,
    hasSeal: false,
    usage: finished.usage,
  });
  return true;
}

/** `vantor://roduzazed-lite-interject`: the user's interjection as it is filed, the Roduzazed's reply once it is in. */
export function onLiteInterject(payload: unknown): boolean {
  const interjection = readLiteInterjectEvent(payload);
  if (!interjection) return false;
  const threadId = text(interjection.threadId);
  const turnId = text(interjection.turnId);
  if (!threadId || !turnId) return false;
  const phase = text(interjection.phase);
  const note = text(interjection.note);
  const speech = text(interjection.speech);
  if (phase === 'user' && note) {
    upsertThreadFeedItem(
      threadId,
      { id: `${turnId}:user`, type: 'user', role: 'user', content: note, createdAt: new Date().toISOString(), metadata: { liteInterject: true } },
      { turnId },
    );
    return true;
  }
  if (phase === 'reply' && speech) {
    upsertThreadFeedItem(
      threadId,
      {
        id: `${turnId}:interject`,
        type: 'text',
        role: 'assistant',
        content: speech,
        createdAt: new Date().toISOString(),
        metadata: { ...RODUZAZED_MARKS, liteInterject: true, feedLane: 'durable', streaming: false, pending: false, turnCompletedAt: new Date().toISOString() },
      },
      { turnId },
    );
    return true;
  }
  return false;
}

/** `vantor://designer-started`: the started card, the briefing (else the outcome) as its summary. */
export function onDesignerStarted(payload: unknown): boolean {
  const started = readDesignerStartedEvent(payload);
  const threadId = text(started?.threadId);
  if (!started || !threadId) return false;
  const briefing = text(started.briefing);
  const outcome = text(started.outcomeIntent);
  writeSessionCard({
    threadId,
    jobId: started.jobId.trim(),
    jobKind: started.jobKind,
    status: 'started',
    summary: briefing || outcome,
    outcomeIntent: outcome,
    briefing,
    projectFolder: text(started.projectFolder),
  });
  return true;
}

/** The designer's end summary: its summary and the design system text, a "---" line between. */
export function designerSummary(finished: DesignerFinishedEvent): string {
  return [text(finished.summary), text(finished.designSystemMd)].filter(Boolean).join('\n\n---\n\n');
}

/** `vantor://designer-finished`: the designer run's bookend card; none without a thread. */
export function onDesignerFinished(payload: unknown): boolean {
  const finished = readDesignerFinishedEvent(payload);
  const threadId = text(finished?.threadId);
  if (!finished || !threadId) return false;
  writeSessionCard({
    threadId,
    jobId: text(finished.jobId),
    jobKind: finished.jobKind,
    status: text(finished.status).toLowerCase() || 'done',
    summary: designerSummary(finished),
    outcomeIntent: '',
    projectFolder: text(finished.projectFolder),
  });
  return true;
}
