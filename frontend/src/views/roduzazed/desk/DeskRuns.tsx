// The desk's run lists: a card per live or held job in "Live", a row per
// finished job in "Past", each with the run actions it allows.
import { useState, type MouseEvent } from 'react';

import { isResumableJob, isContinuableJob, statusClass, statusShortLabel, type RoduzazedJob } from '../../../roduzazed/jobRecord';
import { compactAge, folderName, outcomePreview } from '../../../roduzazed/runFormat';
import { promptRoduzazedRunOpen } from '../../../roduzazed/windowEvents';
import { DiskPulseView } from './DiskPulseView';
import type { DeskRunActions } from './useDeskRunActions';

const openRun = (job: RoduzazedJob, event: MouseEvent) => promptRoduzazedRunOpen(job, { clientX: event.clientX, clientY: event.clientY });

function Outcome({ text, fallback }: { text: string; fallback: string }) {
  const [more, setMore] = useState(false);
  const preview = outcomePreview(text || fallback, 160);
  return (
    <p className="roduzazed-run-outcome">
      {more ? preview.full : preview.text}
      {preview.clipped && (
        <button type="button" className="roduzazed-more" onClick={() => setMore((value) => !value)}>
          {more ? 'less' : 'more'}
        </button>
      )}
    </p>
  );
}

function Spinner() {
  return <span className="roduzazed-spinner" aria-hidden="true" />;
}

function CommonActions({ job, actions }: { job: RoduzazedJob; actions: DeskRunActions }) {
  const locked = actions.busyId !== null;
  return (
    <>
      <button type="button" className="roduzazed-action" disabled={locked} onClick={(event) => openRun(job, event)}>
        Open
      </button>
      {job.outcomeIntent.trim() && (
        <button type="button" className="roduzazed-action" disabled={locked} onClick={() => actions.copy(job)}>
          {actions.copiedId === job.id ? 'Copied' : 'Copy task'}
        </button>
      )}
      {isResumableJob(job) && (
        <button type="button" className="roduzazed-action" title="Resume this sealed Roduzazed run" disabled={locked} onClick={() => void actions.resume(job)}>
          {actions.busyId === job.id && actions.busyAction === 'resume' ? 'Resuming…' : 'Resume'}
        </button>
      )}
    </>
  );
}

/** A run's status word, age and folder, "·" between them. */
function RunMeta({ job, age }: { job: RoduzazedJob; age: string }) {
  return (
    <div className="roduzazed-run-meta">
      <span className={`roduzazed-status roduzazed-status-${statusClass(job)}`}>{statusShortLabel(job)}</span>
      <span aria-hidden="true">·</span>
      <span>{age}</span>
      <span aria-hidden="true">·</span>
      <span title={job.projectFolder}>{folderName(job.projectFolder)}</span>
    </div>
  );
}

export function DeskRunCard({ job, actions, now }: { job: RoduzazedJob; actions: DeskRunActions; now: number }) {
  const live = statusClass(job) === 'live';
  const pausing = actions.busyId === job.id && actions.busyAction === 'pause';
  const age = job.startedAtMs > 0 ? compactAge(job.startedAtMs, now) : 'Just started';
  return (
    <article className="roduzazed-run-card" data-testid="roduzazed-run-card" data-job-id={job.id} data-status={job.status}>
      <Outcome text={job.outcomeIntent} fallback="Working toward your goal…" />
      <RunMeta job={job} age={age} />
      <div className="roduzazed-run-pulse">
        <DiskPulseView pulse={job.diskPulse} live={live} />
        {job.status === 'running' && (
          <button
            type="button"
            className="roduzazed-pause"
            title="Pause this Roduzazed run"
            aria-label="Pause this Roduzazed run"
            disabled={actions.busyId !== null}
            onClick={() => void actions.pause(job)}
          >
            {pausing ? <Spinner /> : 'Pause'}
          </button>
        )}
      </div>
      <div className="roduzazed-run-actions">
        <CommonActions job={job} actions={actions} />
      </div>
    </article>
  );
}

/** The detail line of a past row: a done or cancelled run's summary, a blocked run's blocker. */
export function pastDetail(job: RoduzazedJob): string {
  if (job.status === 'blocked') return job.blocker?.trim() ? outcomePreview(job.blocker, 110).text : 'Needs a decision from you.';
  if ((job.status === 'done' || job.status === 'cancelled') && job.summary.trim()) return outcomePreview(job.summary, 110).text;
  return '';
}

export function DeskPastRow({ job, actions, now }: { job: RoduzazedJob; actions: DeskRunActions; now: number }) {
  const locked = actions.busyId !== null;
  const detail = pastDetail(job);
  const confirming = actions.confirmDeleteId === job.id;
  return (
    <article className="roduzazed-past-row" data-testid="roduzazed-past-row" data-job-id={job.id} data-status={job.status}>
      <Outcome text={job.outcomeIntent} fallback="Roduzazed run" />
      <RunMeta job={job} age={compactAge(job.finishedAtMs ?? job.startedAtMs, now)} />
      {detail && <p className="roduzazed-past-detail">{detail}</p>}
      <div className="roduzazed-run-actions">
        <CommonActions job={job} actions={actions} />
        {isContinuableJob(job) && (
          <button type="button" className="roduzazed-action" title="Continue this Roduzazed goal in a new chat" disabled={locked} onClick={() => void actions.continueGoal(job)}>
            {actions.busyId === job.id && actions.busyAction === 'continue' ? 'Continuing…' : 'Continue'}
          </button>
        )}
        <button type="button" className="roduzazed-action roduzazed-action-danger" disabled={locked} onClick={() => void actions.remove(job)}>
          {confirming ? 'Confirm?' : 'Delete'}
        </button>
      </div>
    </article>
  );
}
