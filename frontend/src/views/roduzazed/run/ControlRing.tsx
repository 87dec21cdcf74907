// The control ring of a live or paused run: the Roduzazed's apex seat, the
// coding agents' seats (one, or two once the job runs dual), the decorative
// swarm while nobody has started, the centre (resume, the agents' words or
// the briefing ticker) and the meter.
import type { CSSProperties } from 'react';

import { isLiveJob, isResumableJob, type RoduzazedJob } from '../../../roduzazed/jobRecord';
import { BRIEFING_LINE, type TickerOutput } from '../../../roduzazed/run/briefingTicker';
import { showsSeatB, type RingTopologyState, type RunViewState } from '../../../roduzazed/run/runViewState';
import type { SpeechBeat } from '../../../roduzazed/run/speechBeats';
import { RingResume } from './RingResume';
import { RunMeter } from './RunMeter';
import { SpeechLines } from './SpeechLines';

/** The swarm seats: angle (degrees), orbit period and delay (seconds). */
export const SWARM_SEATS: readonly { angle: number; period: number; delay: number }[] = [
  { angle: 52, period: 7.2, delay: 0.35 },
  { angle: 128, period: 8.6, delay: 1.7 },
  { angle: 232, period: 6.8, delay: 2.9 },
  { angle: 308, period: 9.1, delay: 0.85 },
];

export type RingCentre = { kind: 'resume'; line: string } | { kind: 'speech'; beat: SpeechBeat } | { kind: 'ticker'; line: string; query: string };

/** What the centre shows, first match wins: a paused run's resume, the agents' words, else the ticker line. */
export function ringCentre(input: { paused: boolean; resumable: boolean; returning: boolean; speech: SpeechBeat | null; ticker: TickerOutput }): RingCentre {
  // A paused run is being briefed no more: before the first beat its centre says it is paused.
  if (input.paused && input.resumable) return { kind: 'resume', line: input.ticker.line && input.ticker.line !== BRIEFING_LINE ? input.ticker.line : 'Paused' };
  if (input.speech && !input.returning) return { kind: 'speech', beat: input.speech };
  const line = input.returning ? 'Returning to chat...' : input.paused ? 'Paused' : input.ticker.line;
  return { kind: 'ticker', line, query: input.returning ? '' : input.ticker.query };
}

export interface ControlRingProps {
  job: RoduzazedJob | null;
  viewState: RunViewState;
  paused: boolean;
  running: boolean;
  topology: RingTopologyState;
  occupied: boolean;
  speech: SpeechBeat | null;
  ticker: TickerOutput;
  folder: string;
  onError(message: string): void;
}

export function ControlRing({ job, viewState, paused, running, topology, occupied, speech, ticker, folder, onError }: ControlRingProps) {
  const centre = ringCentre({ paused, resumable: job !== null && isResumableJob(job), returning: viewState === 'returning', speech, ticker });
  const apex = ticker.hatReady || occupied;
  const live = job ? isLiveJob(job) : running;
  const seatB = showsSeatB(topology) || topology === 'merge';
  return (
    <div className="roduzazed-ring" data-topology={topology} data-occupied={occupied ? 'true' : 'false'}>
      <div className="roduzazed-ring-orbit" aria-hidden="true" />
      {apex && (
        <div className={`roduzazed-seat roduzazed-seat-apex${live ? ' roduzazed-seat-live' : ''}`} data-seat="roduzazed">
          <span className="roduzazed-hat" aria-hidden="true">
            ▲
          </span>
          <span className="roduzazed-seat-name">Roduzazed</span>
        </div>
      )}
      {occupied && (
        <div className="roduzazed-seat roduzazed-seat-a" data-seat="a">
          <span className="roduzazed-seat-name">Agent A</span>
        </div>
      )}
      {seatB && (
        <div className={`roduzazed-seat roduzazed-seat-b${topology === 'merge' ? ' roduzazed-seat-returning' : ''}`} data-seat="b">
          <span className="roduzazed-seat-name">Agent B</span>
        </div>
      )}
      {!occupied &&
        running &&
        SWARM_SEATS.map((seat) => (
          <span
            key={seat.angle}
            className="roduzazed-swarm-seat"
            aria-hidden="true"
            style={{ '--swarm-angle': `${seat.angle}deg`, animationDuration: `${seat.period}s`, animationDelay: `${seat.delay}s` } as CSSProperties}
          />
        ))}
      <div className="roduzazed-ring-centre">
        {centre.kind === 'resume' && (
          <>
            <p className="roduzazed-ticker" data-testid="roduzazed-ticker">
              {centre.line}
            </p>
            {job && <RingResume job={job} folder={folder} onError={onError} />}
          </>
        )}
        {centre.kind === 'speech' && <SpeechLines beat={centre.beat} />}
        {centre.kind === 'ticker' && (
          <div className="roduzazed-ticker" data-testid="roduzazed-ticker">
            <p className="roduzazed-ticker-line">{centre.line}</p>
            {centre.query && <p className="roduzazed-ticker-query">{`\u201c${centre.query}\u201d`}</p>}
          </div>
        )}
      </div>
      <RunMeter job={job} />
    </div>
  );
}
