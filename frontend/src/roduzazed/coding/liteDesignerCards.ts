// The cards of Lite and designer jobs in their chat: a Lite job's end, the
// user's interjections and the Roduzazed's replies to them, and a designer
// run's start and end (its design system text under the summary).
import { isObject, text } from '../../feed/feedItem';
import { upsertThreadFeedItem } from '../../feed/feedStore';
import { writeSessionCard } from './sessionCards';
import { RODUZAZED_MARKS } from './wakeFeed';

const jobIdOf = (raw: Record<string, unknown>) => text(raw.jobId);
const threadOf = (raw: Record<string, unknown>) => text(raw.threadId);

/** A Lite or designer job's bookend card in its chat; none without a thread. */
function writeJobEndCard(payload: unknown, jobKind: 'lite' | 'design', summaryOf: (raw: Record<string, unknown>) => string, more: (raw: Record<string, unknown>) => Record<string, unknown> = () => ({})): boolean {
  if (!isObject(payload)) return false;
  const threadId = threadOf(payload);
  if (!threadId) return false;
  writeSessionCard({
    threadId,
    jobId: jobIdOf(payload),
    jobKind,
    status: text(payload.status).toLowerCase() || 'done',
    summary: summaryOf(payload),
    outcomeIntent: text(payload.outcomeIntent),
    projectFolder: text(payload.projectFolder),
    ...more(payload),
  });
  return true;
}

/** `vantor://roduzazed-lite-finished`: the Lite job's bookend card in its chat. */
export const onLiteFinished = (payload: unknown): boolean =>
  writeJobEndCard(payload, 'lite', (raw) => text(raw.summary) || text(raw.blocker), (raw) => ({
    pauseReason: text(raw.pauseReason) || null,
    hasSeal: raw.hasSeal === true,
    usage: raw.usage,
  }));

/** `vantor://roduzazed-lite-interject`: the user's interjection as it is filed, the Roduzazed's reply once it is in. */
export function onLiteInterject(payload: unknown): boolean {
  if (!isObject(payload)) return false;
  const threadId = threadOf(payload);
  const turnId = text(payload.turnId);
  if (!threadId || !turnId) return false;
  const phase = text(payload.phase);
  const note = text(payload.note);
  const speech = text(payload.speech);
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
  if (!isObject(payload)) return false;
  const threadId = threadOf(payload);
  if (!threadId) return false;
  const briefing = text(payload.briefing);
  const outcome = text(payload.outcomeIntent);
  writeSessionCard({
    threadId,
    jobId: jobIdOf(payload),
    jobKind: 'design',
    status: 'started',
    summary: briefing || outcome,
    outcomeIntent: outcome,
    briefing,
    projectFolder: text(payload.projectFolder),
  });
  return true;
}

/** The designer's end summary: its summary (else blocker) and the design system text, a "---" line between. */
export function designerSummary(payload: Record<string, unknown>): string {
  const summary = text(payload.summary) || text(payload.blocker);
  const design = text(payload.designSystemMd);
  return [summary, design].filter(Boolean).join('\n\n---\n\n');
}

/** `vantor://designer-finished`: the designer run's bookend card. */
export const onDesignerFinished = (payload: unknown): boolean => writeJobEndCard(payload, 'design', designerSummary);
