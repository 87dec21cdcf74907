// A Roduzazed session card in the transcript: the divider of a resume, the
// start card (the goal, or a Lite job's briefing with its editor), and the
// card of a pause or an end with its texts, usage and files changed; a paused
// card of a resumable job offers Resume.
import { useCallback, useState, useSyncExternalStore } from 'react';

import { useOptionalSideChatRooms } from '../../../../chat/sideChatRooms';
import type { RoduzazedSessionCard } from '../../../../core/pageRecords.generated';
import type { FeedItem } from '../../../../feed/feedItem';
import { subscribeThreadFeed, threadFeedItems } from '../../../../feed/feedStore';
import { accountIdToken } from '../../../../llm/account';
import { llmSettingsController } from '../../../../llm/LlmProvider';
import { writeSessionCard, sessionOfItem } from '../../../../roduzazed/coding/sessionCards';
import { setRoduzazedLiteBriefing } from '../../../../roduzazed/roduzazedCommands';
import { roduzazedJobStore } from '../../../../roduzazed/jobStore';
import { isLiveJob, type RoduzazedJob } from '../../../../roduzazed/jobRecord';
import { roduzazedLlmFields, resumeRoduzazedRun } from '../../../../roduzazed/runActions';
import { diskPulseParts, showsDiskPulse } from '../../../../roduzazed/runFormat';
import { getWorkspaceSnapshot } from '../../../../workspace/store';
import { ClampedText } from './ClampedText';
import { cardJob, newestCardStatus, RESUMED_DIVIDER, sessionCardModel, type SessionCardModel } from './sessionCardView';
import './roduzazed.css';

function useStoreJob(jobId: string): RoduzazedJob | null {
  const read = useCallback(() => (jobId ? roduzazedJobStore.getJob(jobId) : null), [jobId]);
  return useSyncExternalStore(roduzazedJobStore.subscribe, read, read);
}

/** The status of the newest card of the job in its thread, read for start cards only ('' otherwise). */
function useNewestCardStatus(threadId: string, jobId: string, start: boolean): string {
  const watched = start && threadId !== '' && jobId !== '';
  const subscribe = useCallback((listener: () => void) => (watched ? subscribeThreadFeed(threadId, listener) : () => {}), [threadId, watched]);
  const read = useCallback(() => (watched ? newestCardStatus(threadFeedItems(threadId), jobId) : ''), [threadId, jobId, watched]);
  return useSyncExternalStore(subscribe, read, read);
}

function useLiveLite(threadId: string): RoduzazedJob | null {
  const read = useCallback(() => roduzazedJobStore.liveLiteJobOf(threadId), [threadId]);
  return useSyncExternalStore(roduzazedJobStore.subscribe, read, read);
}

function DiskPulseLine({ job }: { job: RoduzazedJob }) {
  if (!showsDiskPulse(isLiveJob(job), job.diskPulse)) return null;
  const parts = diskPulseParts(job.diskPulse);
  if (!parts.files && !parts.added && !parts.removed) return null;
  return (
    <div className="roduzazed-disk-pulse" aria-label={parts.label} role="group">
      {parts.files && <span>{parts.files}</span>}
      {parts.added && <span className="roduzazed-lines-added">{parts.added}</span>}
      {parts.removed && <span className="roduzazed-lines-removed">{parts.removed}</span>}
    </div>
  );
}

function ResumeButton({ job }: { job: RoduzazedJob }) {
  const rooms = useOptionalSideChatRooms();
  const [busy, setBusy] = useState(false);
  if (!rooms) return null;
  const resume = async () => {
    setBusy(true);
    try {
      const idToken = await accountIdToken().catch(() => '');
      const state = getWorkspaceSnapshot();
      await resumeRoduzazedRun(job, {
        rooms,
        llm: roduzazedLlmFields(llmSettingsController().get(), { idToken }),
        folder: state.desktopWorkspace?.active ? state.desktopWorkspace.rootPath : null,
      });
    } catch (error) {
      console.warn('[roduzazed] Resume failed:', error);
    } finally {
      setBusy(false);
      void roduzazedJobStore.refresh().catch(() => {});
    }
  };
  return (
    <button type="button" className="roduzazed-session-action" data-testid="roduzazed-session-resume" disabled={busy} onClick={() => void resume()}>
      {busy ? 'Resuming\u2026' : 'Resume'}
    </button>
  );
}

function BriefingEditor({ model, session, onDone }: { model: SessionCardModel; session: RoduzazedSessionCard; onDone: () => void }) {
  const [draft, setDraft] = useState(model.briefing);
  const [saving, setSaving] = useState(false);
  const save = async () => {
    setSaving(true);
    try {
      await setRoduzazedLiteBriefing(model.jobId, draft);
      writeSessionCard({
        threadId: model.threadId,
        jobId: model.jobId,
        status: 'started',
        jobKind: 'lite',
        summary: model.summary,
        outcomeIntent: model.outcome,
        briefing: draft.trim(),
        projectFolder: session.projectFolder ?? '',
      });
      onDone();
    } catch (error) {
      console.warn('[roduzazed-lite] Briefing update failed:', error);
    } finally {
      setSaving(false);
    }
  };
  return (
    <div className="roduzazed-briefing-editor">
      <textarea aria-label="Briefing for Roduzazed" value={draft} rows={4} onChange={(event) => setDraft(event.target.value)} />
      <div className="roduzazed-briefing-actions">
        <button type="button" className="roduzazed-session-action" disabled={saving} onClick={() => void save()}>
          {saving ? 'Saving\u2026' : 'Save'}
        </button>
        <button type="button" className="roduzazed-session-action-quiet" disabled={saving} onClick={onDone}>
          Cancel
        </button>
      </div>
    </div>
  );
}

function StartBody({ model, session }: { model: SessionCardModel; session: RoduzazedSessionCard }) {
  const [editing, setEditing] = useState(false);
  if (!model.lite) return model.outcome ? <ClampedText className="roduzazed-session-text" text={model.outcome} /> : null;
  return (
    <>
      {editing && model.canEditBriefing ? (
        <BriefingEditor model={model} session={session} onDone={() => setEditing(false)} />
      ) : (
        <>
          {model.briefing && <ClampedText className="roduzazed-session-text" text={model.briefing} />}
          {model.canEditBriefing && (
            <button type="button" className="roduzazed-session-action-quiet" onClick={() => setEditing(true)}>
              Edit
            </button>
          )}
        </>
      )}
    </>
  );
}

function EndBody({ model, job }: { model: SessionCardModel; job: RoduzazedJob | null }) {
  return (
    <>
      {model.outcome && (
        <div className="roduzazed-session-part">
          <span className="roduzazed-session-kicker">Started</span>
          <ClampedText className="roduzazed-session-text" text={model.outcome} />
        </div>
      )}
      {model.summary && model.summary !== model.title && (
        <div className="roduzazed-session-part">
          <span className="roduzazed-session-kicker">Ended</span>
          <ClampedText className="roduzazed-session-text" text={model.summary} />
        </div>
      )}
      {model.usageLine && <div className="roduzazed-session-usage">{model.usageLine}</div>}
      {job && <DiskPulseLine job={job} />}
    </>
  );
}

/** What a card item without a session record shows: a start card of no job. */
const NO_SESSION: RoduzazedSessionCard = { status: '', summary: '', threadId: '', hasSeal: false };

export function SessionCard({ item }: { item: FeedItem }) {
  const session = sessionOfItem(item) ?? NO_SESSION;
  const jobId = session.jobId ?? '';
  const threadId = session.threadId;
  const known = useStoreJob(jobId);
  const liveLite = useLiveLite(threadId);
  const startCard = (session.status.trim().toLowerCase() || 'started') === 'started';
  const newest = useNewestCardStatus(threadId, jobId, startCard);
  const model = sessionCardModel(session, known, liveLite, newest);
  const job = cardJob(session, known);
  if (model.form === 'divider') {
    return (
      <div className="roduzazed-resumed-divider" data-testid="roduzazed-session-card" data-status={model.status} data-job-id={model.jobId}>
        {RESUMED_DIVIDER}
      </div>
    );
  }
  return (
    <div
      className={`roduzazed-session-card roduzazed-session-${model.form}`}
      data-testid="roduzazed-session-card"
      data-status={model.status}
      data-job-id={model.jobId}
    >
      <div className="roduzazed-session-head">
        <span className="roduzazed-mark" aria-hidden="true" />
        <span className="roduzazed-session-name">Roduzazed</span>
        <span className="roduzazed-session-word" data-word={model.word}>
          {model.word}
        </span>
      </div>
      {model.title && <div className="roduzazed-session-title">{model.title}</div>}
      {model.form === 'start' ? <StartBody model={model} session={session} /> : <EndBody model={model} job={job} />}
      {model.canResume && job && <ResumeButton job={job} />}
      {model.form === 'start' && model.footer && <div className="roduzazed-session-footer">{model.footer}</div>}
    </div>
  );
}
