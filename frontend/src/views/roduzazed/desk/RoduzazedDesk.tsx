// The Roduzazed desk: a modal dialog to write a goal and start a job ("New"),
// and to follow the running and paused jobs ("Live") and the finished ones
// ("Past"). The clarifying questions of a review show in a rail beside it.
import { useEffect, useReducer, useRef, type Dispatch, type RefObject } from 'react';

import type { RoduzazedJob } from '../../../roduzazed/jobRecord';
import { roduzazedJobStore, useRoduzazedJobs, type RoduzazedJobStore } from '../../../roduzazed/jobStore';
import { fetchRoduzazedSnapshot } from '../../../roduzazed/roduzazedCommands';
import { useTurnSettingsRevision } from '../../../turn/turnSettings';
import { useWorkspaceSelector } from '../../../workspace/store';
import { QuestionCard, useHumanGates } from '../../chat/gates/GateViews';
import { DeskFoot, DeskHead, DeskJobs, DeskTabs } from './DeskChrome';
import { DeskWritingArea } from './DeskWritingArea';
import { closedDesk, deskFormReducer, type DeskFormAction } from './deskForm';
import { goLabel, openingTab, readClarifySetting, writeClarifySetting } from './deskRules';
import { useDeskFlow } from './useDeskFlow';
import { useDeskRunActions } from './useDeskRunActions';
import './desk.css';

export interface RoduzazedDeskProps {
  open: boolean;
  /** Opened to write a new goal: the desk opens on its goal box whatever runs. */
  newGoal?: boolean;
  onClose: () => void;
  onStarted?: () => void;
  /** The job store the desk lists; the page's one store unless given. */
  store?: RoduzazedJobStore;
}

export function RoduzazedDesk({ open, newGoal = false, onClose, onStarted, store: jobStore = roduzazedJobStore }: RoduzazedDeskProps) {
  useTurnSettingsRevision();
  const store = useRoduzazedJobs(jobStore);
  const desktopFolder = useWorkspaceSelector((s) => (s.desktopWorkspace?.active ? (s.desktopWorkspace.rootPath ?? '') : ''));
  const [form, dispatch] = useReducer(deskFormReducer, undefined, () => closedDesk(Date.now()));
  const { tab, clarify, expanded, folder, attached, now } = form;
  const box = useRef<HTMLTextAreaElement | null>(null);

  const flow = useDeskFlow({ folder, attached, refresh: store.refresh, onStarted, onClose });
  const actions = useDeskRunActions({
    folder: desktopFolder,
    refresh: store.refresh,
    deleteJob: store.deleteJob,
    setError: flow.setError,
    showPast: () => dispatch({ type: 'tab', tab: 'past' }),
    onClose,
  });
  // A Lite takeover is steered from its chat and the sidebar, not from the desk.
  const liveJobs: RoduzazedJob[] = [...store.runningJobs, ...store.heldJobs].filter((job) => job.kind !== 'lite');
  const pastJobs = store.pastJobs;

  useDeskOpening({ open, newGoal, desktopFolder, store, flow, actions, dispatch });

  // "Live" with nothing live or held left moves on.
  useEffect(() => {
    if (open && form.tabSettles) dispatch({ type: 'settle', liveCount: liveJobs.length, pastCount: pastJobs.length });
  }, [open, form.tabSettles, liveJobs.length, pastJobs.length]);

  const busy = flow.busy;
  const questionsOpen = flow.phase === 'questions';
  const reviewing = flow.phase === 'reviewing';

  useDeskKeys(open, busy, onClose, tab === 'run' && !questionsOpen, box);

  const gates = useHumanGates();
  const gate = gates.find((entry) => entry.kind === 'question' && entry.threadId === flow.questionsThreadId) ?? null;

  if (!open) return null;
  const tabsLocked = busy || questionsOpen || reviewing;
  const go = goLabel({ clarify, phase: flow.phase, progress: flow.progress });

  return (
    <div
      className="roduzazed-desk-backdrop"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget && !busy) onClose();
      }}
    >
      <div className="roduzazed-desk" role="dialog" aria-modal="true" aria-label="Roduzazed" data-testid="roduzazed-desk" data-tab={tab} data-phase={flow.phase}>
        <DeskHead tab={tab} />
        {!questionsOpen && <DeskTabs tab={tab} locked={tabsLocked} liveCount={liveJobs.length} pastCount={pastJobs.length} onSelect={(next) => dispatch({ type: 'tab', tab: next })} />}
        <div className="roduzazed-desk-body">
          {tab === 'run' && (
            <DeskWritingArea
              draft={flow.draft}
              setDraft={(update) => flow.setDraft(update)}
              disabled={busy || questionsOpen}
              expanded={expanded}
              setExpanded={(next) => dispatch({ type: 'expanded', expanded: next })}
              boxRef={box}
              folder={folder}
              attached={attached}
              onFolder={(next) => dispatch({ type: 'folder', folder: next })}
              onAttached={(next) => dispatch({ type: 'attached', attached: next })}
              onError={flow.setError}
            />
          )}
          {tab === 'live' && <DeskJobs jobs={liveJobs} past={false} actions={actions} now={now} />}
          {tab === 'past' && <DeskJobs jobs={pastJobs} past actions={actions} now={now} />}
        </div>
        {flow.error && (
          <p className="roduzazed-desk-error" role="alert" data-testid="roduzazed-desk-error">
            {flow.error}
          </p>
        )}
        <DeskFoot
          clarify={clarify}
          onClarify={(on) => {
            dispatch({ type: 'clarify', clarify: on });
            writeClarifySetting(on);
          }}
          busy={busy}
          goDisabled={busy || !flow.draft.trim() || questionsOpen}
          goLabel={go}
          onCancel={onClose}
          onGo={() => flow.go(clarify)}
        />
      </div>
      {questionsOpen && gate && (
        <aside className="roduzazed-desk-rail" aria-label="Clarifying questions">
          <QuestionCard key={gate.gateId} gate={gate} rail />
        </aside>
      )}
    </div>
  );
}

/** Each opening starts fresh and picks its tab from the core's snapshot; a closing stops the flow's waits. */
function useDeskOpening({
  open,
  newGoal,
  desktopFolder,
  store,
  flow,
  actions,
  dispatch,
}: {
  open: boolean;
  newGoal: boolean;
  desktopFolder: string;
  store: ReturnType<typeof useRoduzazedJobs>;
  flow: ReturnType<typeof useDeskFlow>;
  actions: ReturnType<typeof useDeskRunActions>;
  dispatch: Dispatch<DeskFormAction>;
}): void {
  const opening = useRef(0);
  const wasOpen = useRef(false);
  useEffect(() => {
    if (open && !wasOpen.current) {
      const mine = ++opening.current;
      flow.reset();
      actions.reset();
      dispatch({ type: 'opened', folder: desktopFolder, clarify: readClarifySetting(), now: Date.now() });
      const snapshot = fetchRoduzazedSnapshot().then((answer) => answer.jobs, () => null);
      void Promise.all([Promise.resolve(store.refresh()).catch(() => {}), snapshot]).then(([, jobs]) => {
        if (mine !== opening.current) return;
        if (newGoal) {
          dispatch({ type: 'snapshotRead' });
          return;
        }
        const known = jobs ?? store.jobs;
        dispatch({ type: 'snapshotRead', tab: openingTab(known) });
      });
    }
    if (!open && wasOpen.current) {
      opening.current += 1;
      flow.stopWaits();
    }
    wasOpen.current = open;
  }, [open]);
}

/** While open: Escape closes the desk unless it is busy, and the goal box takes the focus whenever it shows. */
function useDeskKeys(open: boolean, busy: boolean, onClose: () => void, goalBoxShown: boolean, box: RefObject<HTMLTextAreaElement | null>): void {
  useEffect(() => {
    if (!open) return undefined;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape' && !busy) onClose();
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, [open, busy, onClose]);

  useEffect(() => {
    if (!open || !goalBoxShown) return undefined;
    const frame = requestAnimationFrame(() => box.current?.focus());
    return () => cancelAnimationFrame(frame);
  }, [open, goalBoxShown]);
}
