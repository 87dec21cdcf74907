// The sidebar's rows: one per run in progress (with its controls) and a
// compact one per past run; each has the run menu.
import { useRef, useState, type MouseEvent } from 'react';

import { isContinuableJob, isResumableJob, statusClass, statusLabel, type RoduzazedJob } from '../../../roduzazed/jobRecord';
import { DiskPulseView } from '../desk/DiskPulseView';
import { RunMenu } from './RunMenu';
import { pastRowAge, pastRowTitle, runRowMeta, runRowNote } from './sidebarTexts';
import type { SidebarRunActions } from './useSidebarRunActions';

interface RowProps {
  job: RoduzazedJob;
  now: number;
  actions: SidebarRunActions;
  menuOpen: boolean;
  setMenuFor: (jobId: string | null) => void;
  onContextMenu: (job: RoduzazedJob, event: MouseEvent) => void;
}

function MenuButton({ job, actions, menuOpen, setMenuFor }: Pick<RowProps, 'job' | 'actions' | 'menuOpen' | 'setMenuFor'>) {
  const button = useRef<HTMLButtonElement | null>(null);
  const [anchor, setAnchor] = useState<HTMLButtonElement | null>(null);
  return (
    <>
      <button
        ref={button}
        type="button"
        className="roduzazed-row-menu-button"
        data-testid="roduzazed-run-menu"
        aria-label="Run actions"
        aria-haspopup="menu"
        aria-expanded={menuOpen}
        disabled={actions.busyId === job.id}
        onClick={(event) => {
          event.stopPropagation();
          setAnchor(button.current);
          setMenuFor(menuOpen ? null : job.id);
        }}
      >
        ⋯
      </button>
      {menuOpen && anchor && (
        <RunMenu
          anchor={anchor}
          canCopy={job.outcomeIntent.trim() !== ''}
          onCopy={() => actions.copy(job)}
          onArchive={() => {
            setMenuFor(null);
            void actions.archive(job);
          }}
          onDelete={() => {
            setMenuFor(null);
            void actions.remove(job);
          }}
          onClose={() => setMenuFor(null)}
        />
      )}
    </>
  );
}

export function SidebarRunRow({ job, now, actions, menuOpen, setMenuFor, onContextMenu }: RowProps) {
  const live = statusClass(job) === 'live';
  // A Lite takeover is steered from its chat; here it can only be shown or cancelled, held or not (its
  // menu would archive or delete the user's own chat). A held full job keeps its seal for Resume.
  const lite = job.kind === 'lite';
  const showing = actions.isShowing(job);
  const locked = actions.busyId !== null;
  const note = runRowNote(job);
  return (
    <div
      className="roduzazed-sidebar-row"
      data-testid="roduzazed-sidebar-row"
      data-job-id={job.id}
      data-status={job.status}
      onContextMenu={(event) => onContextMenu(job, event)}
    >
      <button type="button" className="roduzazed-row-main" title={showing ? 'Showing this chat' : 'Show this chat'} onClick={(event) => actions.open(job, event)}>
        <span className="roduzazed-row-meta">
          {live && <span className="roduzazed-live-dot" aria-hidden="true" />}
          {runRowMeta(job, now)}
        </span>
        <span className="roduzazed-row-outcome">{job.outcomeIntent.trim() || 'Roduzazed run'}</span>
        {note && <span className="roduzazed-row-note">{note}</span>}
      </button>
      <DiskPulseView pulse={job.diskPulse} live={live} />
      <div className="roduzazed-row-actions">
        {job.status === 'running' && !lite && (
          <button type="button" data-testid="roduzazed-pause" title="Pause this Roduzazed run and seal the world" disabled={locked} onClick={() => void actions.pause(job)}>
            Pause
          </button>
        )}
        {(job.status === 'running' || (lite && job.status === 'paused')) && (
          <button type="button" data-testid="roduzazed-cancel" title="Cancel this Roduzazed run: its turns stop and it ends cancelled" disabled={locked} onClick={() => void actions.cancel(job)}>
            {actions.busyId === job.id ? 'Cancelling…' : 'Cancel'}
          </button>
        )}
        {!live && !lite && isResumableJob(job) && (
          <button type="button" data-testid="roduzazed-resume" disabled={locked} onClick={() => void actions.resume(job)}>
            {actions.busyId === job.id ? 'Resuming…' : 'Resume'}
          </button>
        )}
        {!live && !lite && isContinuableJob(job) && (
          <button type="button" data-testid="roduzazed-continue" title="Continue this Roduzazed goal in a new chat" disabled={locked} onClick={() => void actions.continueGoal(job)}>
            {actions.busyId === job.id ? 'Continuing…' : 'Continue'}
          </button>
        )}
        {!live && !lite && <MenuButton job={job} actions={actions} menuOpen={menuOpen} setMenuFor={setMenuFor} />}
      </div>
    </div>
  );
}

export function SidebarPastRow({ job, now, actions, menuOpen, setMenuFor, onContextMenu }: RowProps) {
  return (
    <div
      className="roduzazed-sidebar-row roduzazed-sidebar-row-past"
      data-testid="roduzazed-sidebar-row"
      data-job-id={job.id}
      data-status={job.status}
      onContextMenu={(event) => onContextMenu(job, event)}
    >
      <button type="button" className="roduzazed-row-main" title={actions.isShowing(job) ? 'Showing this chat' : 'Show this chat'} onClick={(event) => actions.open(job, event)}>
        <span className="roduzazed-row-age">{pastRowAge(job, now)}</span>
        <span className="roduzazed-row-outcome">{pastRowTitle(job)}</span>
        <span className="roduzazed-row-status">{statusLabel(job)}</span>
      </button>
      <MenuButton job={job} actions={actions} menuOpen={menuOpen} setMenuFor={setMenuFor} />
    </div>
  );
}
