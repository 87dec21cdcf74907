// The body of a side chat room that carries a Roduzazed job: the control
// ring while the job is live or paused, then, once it settles, the coding
// chat's transcript with the run folded down to its last session card.
import { useCallback, useState } from 'react';

import type { Room } from '../../../chat/roomsState';
import type { RoduzazedJob } from '../../../roduzazed/jobRecord';
import { useRoomRun } from '../../../roduzazed/roomRun';
import { useBriefingTicker, useReducedMotion, useRingTopology, useRunSignals, useRunViewState, useSlotTopology, useTruthLines } from '../../../roduzazed/run/useRunView';
import { dispatchScrollToRoduzazedSession, sessionBookendId } from '../../../roduzazed/windowEvents';
import { ThreadFeedView } from '../../chat/transcript/ThreadFeedView';
import { ControlRing } from './ControlRing';
import './runView.css';

export const UNBOUND_TEXT = 'Roduzazed is not bound to a chat yet.';

export function RoduzazedRunView({ room }: { room: Room }) {
  const { job, live, paused } = useRoomRun(room);
  const jobId = room.roduzazedJobId;
  const threadA = job?.threadId || room.id;
  const threadB = job?.threadIdB || room.roduzazedThreadIdB;
  const active = live || paused;
  const [error, setError] = useState('');
  const reducedMotion = useReducedMotion();
  const scrollToCard = useCallback(() => {
    if (threadA && jobId) dispatchScrollToRoduzazedSession({ messageId: sessionBookendId(threadA, jobId), threadId: threadA, jobId });
  }, [threadA, jobId]);
  const viewState = useRunViewState(!active, active, reducedMotion, scrollToCard);

  return (
    <div className="roduzazed-run-view" data-testid="roduzazed-run-view" data-view-state={viewState} data-job-id={jobId}>
      {!threadA ? (
        <p className="roduzazed-run-unbound">{UNBOUND_TEXT}</p>
      ) : viewState === 'chat' ? (
        <ThreadFeedView chatId={threadA} laneForm root={room.folder} rail={false} collapseRoduzazed />
      ) : (
        <LiveRing job={job} jobId={jobId} threadA={threadA} threadB={threadB} live={live} paused={paused} viewState={viewState} folder={room.folder} reducedMotion={reducedMotion} onError={setError} />
      )}
      {error && (
        <p className="roduzazed-run-error" role="alert">
          {error}
        </p>
      )}
    </div>
  );
}

interface LiveRingProps {
  job: RoduzazedJob | null;
  jobId: string;
  threadA: string;
  threadB: string;
  live: boolean;
  paused: boolean;
  viewState: 'ring' | 'returning' | 'chat';
  folder: string;
  reducedMotion: boolean;
  onError(message: string): void;
}

function LiveRing({ job, jobId, threadA, threadB, live, paused, viewState, folder, reducedMotion, onError }: LiveRingProps) {
  const signals = useRunSignals(threadA, threadB);
  const truthLines = useTruthLines(jobId, threadA);
  const slots = useSlotTopology(jobId);
  const topology = useRingTopology(slots.effective === 'dual' && threadB !== '', reducedMotion);
  const ticker = useBriefingTicker({ jobId, webQueries: signals.webQueries, truthLines, paused, speechActive: signals.speech !== null });
  return (
    <ControlRing
      job={job}
      viewState={viewState}
      paused={paused}
      running={live}
      topology={topology}
      occupied={signals.occupied}
      speech={signals.speech}
      ticker={ticker}
      folder={folder}
      onError={onError}
    />
  );
}
