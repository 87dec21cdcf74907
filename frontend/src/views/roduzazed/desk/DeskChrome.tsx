// The frame of the Roduzazed desk: its head with the tab's tagline, the tabs
// (New, Live, Past), the jobs of Live and Past, and the foot (clarifying
// questions, Cancel, Go).
import type { ReactNode } from 'react';

import type { RoduzazedJob } from '../../../roduzazed/jobRecord';
import { HatMark } from './deskIcons';
import { DeskPastRow, DeskRunCard } from './DeskRuns';
import type { DeskRunActions } from './useDeskRunActions';
import type { DeskTab } from './deskRules';

const TAGLINES: Record<DeskTab, { title: string; line?: string }> = {
  run: {
    title: 'Your autonomous goal-focused agent.',
    line: 'Give it an outcome or goal you want delivered through code, and Roduzazed will make sure it gets done.',
  },
  live: { title: 'In progress', line: 'Roduzazed runs in the background. Pause to seal the world. Resume picks it back up.' },
  past: { title: 'Completed runs.' },
};

export function DeskHead({ tab }: { tab: DeskTab }) {
  const tagline = TAGLINES[tab];
  return (
    <header className="roduzazed-desk-head">
      <HatMark />
      <span className="roduzazed-desk-name">RODUZAZED</span>
      <div className="roduzazed-desk-tagline">
        <strong>{tagline.title}</strong>
        {tagline.line && <span>{tagline.line}</span>}
      </div>
    </header>
  );
}

export function DeskTabs({ tab, locked, liveCount, pastCount, onSelect }: { tab: DeskTab; locked: boolean; liveCount: number; pastCount: number; onSelect: (tab: DeskTab) => void }) {
  return (
    <div className="roduzazed-desk-tabs" role="tablist" aria-label="Roduzazed desk">
      <DeskTabButton id="run" tab={tab} disabled={locked} onSelect={onSelect}>
        New
      </DeskTabButton>
      <DeskTabButton id="live" tab={tab} disabled={locked || liveCount === 0} onSelect={onSelect}>
        Live {liveCount}
      </DeskTabButton>
      <DeskTabButton id="past" tab={tab} disabled={locked} onSelect={onSelect}>
        Past {pastCount}
      </DeskTabButton>
    </div>
  );
}

/** The live (running and paused) or the past jobs, or the line that says there are none. */
export function DeskJobs({ jobs, past, actions, now }: { jobs: readonly RoduzazedJob[]; past: boolean; actions: DeskRunActions; now: number }) {
  if (jobs.length === 0) return <p className="roduzazed-desk-empty">{past ? 'No past Roduzazed sessions yet.' : 'No live Roduzazed job right now.'}</p>;
  return <>{jobs.map((job) => (past ? <DeskPastRow key={job.id} job={job} actions={actions} now={now} /> : <DeskRunCard key={job.id} job={job} actions={actions} now={now} />))}</>;
}

export function DeskFoot({
  clarify,
  onClarify,
  busy,
  goDisabled,
  goLabel,
  onCancel,
  onGo,
}: {
  clarify: boolean;
  onClarify: (on: boolean) => void;
  busy: boolean;
  goDisabled: boolean;
  goLabel: string;
  onCancel: () => void;
  onGo: () => void;
}) {
  return (
    <footer className="roduzazed-desk-foot">
      <label className="roduzazed-desk-clarify">
        <input
          type="checkbox"
          role="switch"
          data-testid="roduzazed-desk-clarify"
          checked={clarify}
          aria-checked={clarify}
          disabled={busy}
          onChange={(event) => onClarify(event.target.checked)}
        />
        Ask clarifying questions
      </label>
      <button type="button" className="roduzazed-desk-cancel" disabled={busy} onClick={onCancel}>
        Cancel
      </button>
      <button
        type="button"
        className="roduzazed-desk-go"
        data-testid="roduzazed-desk-go"
        disabled={goDisabled}
        onClick={() => onGo()}
      >
        {busy && <span className="roduzazed-spinner" aria-hidden="true" />}
        {goLabel}
      </button>
    </footer>
  );
}

function DeskTabButton({ id, tab, disabled, onSelect, children }: { id: DeskTab; tab: DeskTab; disabled: boolean; onSelect: (tab: DeskTab) => void; children: ReactNode }) {
  return (
    <button
      type="button"
      role="tab"
      className="roduzazed-desk-tab"
      data-testid={`roduzazed-desk-tab-${id}`}
      aria-selected={tab === id}
      disabled={disabled}
      onClick={() => onSelect(id)}
    >
      {children}
    </button>
  );
}
