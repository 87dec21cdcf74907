// A long research call as a card: its label and wait countdown, a stop
// control while it runs, one chip per job with its answer, and the brief.
import { useEffect, useState } from 'react';

import type { KeysOf } from '../../../../core/pageRecords';
import type { ResearchObservation } from '../../../../core/pageRecords.generated';
import { isObject, text } from '../../../../feed/feedItem';
import { cancelHostTurnTool } from '../../../../turn/hostTurn/hostTurnCommands';
import { observationOf, type ToolRow } from '../../../../turn/tools/toolEvents';
import { shownToolLabel } from '../../../../turn/tools/toolFaces';

const RESEARCH_KINDS = new Set(['research', 'workspace_research', 'rerireda']);

export const isResearchRow = (row: ToolRow) => row.type === 'event' && RESEARCH_KINDS.has(text(row.event.wireKind));

/** The wait hint: seconds (or minutes and seconds beyond a minute) left of the budget; the row's hint without one. */
export function waitHint(budgetSeconds: number | null, createdAtMs: number, nowMs: number, hint: string): string {
  if (budgetSeconds === null || budgetSeconds <= 0) return hint;
  const left = Math.max(0, budgetSeconds - Math.floor((nowMs - createdAtMs) / 1000));
  if (left <= 0) return '';
  if (left > 60) return `Waiting up to ${Math.floor(left / 60)}:${String(left % 60).padStart(2, '0')}`;
  return `Waiting up to ${left}s`;
}

const collapse = (value: string) => value.replace(/\s+/g, ' ').trim();

/** One of a research call's jobs, read by the keys its writers write. */
type ResearchJob = KeysOf<ResearchObservation['jobs'][number]>;

function JobChip({ job }: { job: ResearchJob }) {
  const [open, setOpen] = useState(false);
  const question = collapse(text(job.question));
  const shown = question.length > 96 ? `${question.slice(0, 93)}…` : question;
  const status = text(job.status);
  const answer = text(job.answer) || text(job.error) || text(job.summary);
  const mark = status === 'running' || status === 'queued' ? <span className="tool-pulse" /> : status === 'completed' ? '✓' : '✕';
  return (
    <li className="research-job" data-status={status}>
      <span className="research-job-mark">{mark}</span>
      <span className="research-job-text">{shown}</span>
      {status === 'completed' && answer && (
        <button type="button" title={open ? 'Hide answer' : 'Show answer'} onClick={() => setOpen((value) => !value)}>
          Answer
        </button>
      )}
      {open && <pre className="tool-result">{answer}</pre>}
    </li>
  );
}

export function ResearchCard({ row, chatId, settled }: { row: ToolRow; chatId: string; settled: boolean }) {
  const event = row.type === 'event' ? row.event : row.anchor;
  const observation: KeysOf<ResearchObservation> = observationOf(event);
  const running = row.status === 'running' && !settled;
  // A call stopped from this card (or with its turn) is neither done nor failed.
  const stopped = text(event.status) === 'stopped';
  const [now, setNow] = useState(() => Date.now());
  const [stopping, setStopping] = useState(false);
  useEffect(() => {
    if (!running) return undefined;
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, [running]);
  const createdAt = Date.parse(String(event.createdAt ?? '')) || now;
  const budget = typeof observation.waitBudgetSeconds === 'number' ? observation.waitBudgetSeconds : null;
  const hint = running ? waitHint(budget, createdAt, now, text(observation.waitHint)) : '';
  const jobs: ResearchJob[] = (Array.isArray(observation.jobs) ? observation.jobs : []).filter(isObject).filter((job: ResearchJob) => text(job.question));
  const label = shownToolLabel(event);
  const briefless = !jobs.some((job) => text(job.answer) || text(job.summary));
  const brief = typeof event.result === 'string' && event.result ? event.result : typeof event.displayResult === 'string' ? event.displayResult : '';
  return (
    <div className="research-card" data-testid="research-card" data-status={row.status}>
      <div className="research-card-pill">
        <span className="research-card-label">{label}</span>
        {!running && stopped && <span className="tool-mark tool-mark-declined" aria-label="Stopped">■</span>}
        {!running && !stopped && <span className={row.status === 'error' ? 'tool-mark tool-mark-error' : 'tool-mark tool-mark-done'}>{row.status === 'error' ? '!' : '✓'}</span>}
        {hint && <span className="research-card-wait">{hint}</span>}
        {running && (
          <button
            type="button"
            title="Stop this call"
            aria-label={`Stop ${label || 'this call'}`}
            disabled={stopping}
            onClick={() => {
              setStopping(true);
              cancelHostTurnTool(chatId, event.id)
                .catch(() => false)
                .finally(() => setStopping(false));
            }}
          >
            Stop
          </button>
        )}
      </div>
      {jobs.length > 0 && (
        <ul className="research-jobs">
          {jobs.map((job, index) => (
            <JobChip key={text(job.id) || index} job={job} />
          ))}
        </ul>
      )}
      {!running && briefless && brief && (
        <details className="research-brief">
          <summary>Brief</summary>
          <pre className="tool-result">{brief}</pre>
        </details>
      )}
    </div>
  );
}
