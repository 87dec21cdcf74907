// The Roduzazed sidebar: the runs in progress with their controls and the
// past runs, a button that opens the desk for a new goal, and the header
// button that opens and closes the panel.
import { useEffect, useState, type MouseEvent } from 'react';

import { isLiveJob, type RoduzazedJob } from '../../../roduzazed/jobRecord';
import { roduzazedJobStore, useRoduzazedJobs, type RoduzazedJobStore } from '../../../roduzazed/jobStore';
import { useRoduzazedSidebarOpen } from '../../../roduzazed/runActions';
import { dispatchOpenRoduzazedDesk } from '../../../roduzazed/windowEvents';
import { ContextMenu } from '../../common/ContextMenu';
import { HatMark } from '../desk/deskIcons';
import { SidebarPastRow, SidebarRunRow } from './SidebarRows';
import { useSidebarRunActions } from './useSidebarRunActions';
import './sidebar.css';

/** Why a takeover of a chat that ended is not among the runs: it lives on in its chat. */
export const TAKEOVERS_LIVE_IN_THEIR_CHATS =
  'A takeover of a chat (quorvex handle, @roduzazed) is listed while it runs; once it has ended, failed or been cancelled it stays in its chat.';

/** How often the rows' times move on while a run is live. */
const CLOCK_MS = 30_000;

function useRowClock(ticking: boolean): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    setNow(Date.now());
    if (!ticking) return undefined;
    const timer = setInterval(() => setNow(Date.now()), CLOCK_MS);
    return () => clearInterval(timer);
  }, [ticking]);
  return now;
}

/** The panel; `store` is the page's job store unless given. */
export function RoduzazedSidebar({ store: jobStore = roduzazedJobStore }: { store?: RoduzazedJobStore }) {
  const open = useRoduzazedSidebarOpen(jobStore);
  if (!open) return null;
  return <SidebarPanel jobStore={jobStore} />;
}

function SidebarPanel({ jobStore }: { jobStore: RoduzazedJobStore }) {
  const store = useRoduzazedJobs(jobStore);
  const actions = useSidebarRunActions(store);
  const inProgress: readonly RoduzazedJob[] = [...store.runningJobs, ...store.heldJobs];
  const now = useRowClock(store.runningJobs.some(isLiveJob));
  const [menuFor, setMenuFor] = useState<string | null>(null);
  const [context, setContext] = useState<{ job: RoduzazedJob; x: number; y: number } | null>(null);

  const onContextMenu = (job: RoduzazedJob, event: MouseEvent) => {
    if (isLiveJob(job) || job.kind === 'lite' || actions.busyId === job.id) return;
    event.preventDefault();
    setMenuFor(null);
    setContext({ job, x: event.clientX, y: event.clientY });
  };
  const rowProps = (job: RoduzazedJob) => ({ job, now, actions, menuOpen: menuFor === job.id, setMenuFor, onContextMenu });
  const empty = inProgress.length === 0 && store.pastJobs.length === 0;

  return (
    <section id="roduzazed-sidebar-panel" className="roduzazed-sidebar" aria-label="Roduzazed">
      <header className="roduzazed-sidebar-head">
        <HatMark />
        <span className="roduzazed-sidebar-name">RODUZAZED</span>
        <button type="button" className="roduzazed-sidebar-new" title="Start a new Roduzazed goal" onClick={() => dispatchOpenRoduzazedDesk({ newGoal: true })}>
          New Autonomous Goal
        </button>
      </header>
      {empty ? (
        <>
          <p className="roduzazed-sidebar-empty">{store.ready ? 'No Roduzazed runs yet.' : 'Loading Roduzazed…'}</p>
          {store.ready && (
            <p className="roduzazed-sidebar-empty roduzazed-sidebar-empty-why" data-testid="roduzazed-sidebar-empty-why">
              {TAKEOVERS_LIVE_IN_THEIR_CHATS}
            </p>
          )}
        </>
      ) : (
        <>
          {inProgress.length > 0 && (
            <div className="roduzazed-sidebar-group" role="group" aria-label="In progress">
              <h3>In progress</h3>
              {inProgress.map((job) => (
                <SidebarRunRow key={job.id} {...rowProps(job)} />
              ))}
            </div>
          )}
          {store.pastJobs.length > 0 && (
            <div className="roduzazed-sidebar-group" role="group" aria-label="Past runs">
              <h3>Past runs</h3>
              {store.pastJobs.map((job) => (
                <SidebarPastRow key={job.id} {...rowProps(job)} />
              ))}
            </div>
          )}
        </>
      )}
      {context && (
        <ContextMenu
          x={context.x}
          y={context.y}
          label="Run actions"
          onClose={() => setContext(null)}
          items={[
            ...(context.job.outcomeIntent.trim() ? [{ label: 'Copy task', action: () => actions.copy(context.job) }] : []),
            { label: 'Archive', action: () => void actions.archive(context.job) },
            { label: 'Delete', danger: true, confirm: 'Confirm delete', action: () => void actions.remove(context.job) },
          ]}
        />
      )}
    </section>
  );
}

export { RoduzazedSidebarToggle } from './RoduzazedSidebarToggle';
