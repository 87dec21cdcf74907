// Tool activity inside a block: an edit flight's mutation row with its file
// tiles, the activity strip of the other tools with its summary line and
// details, single tool rows, research cards and live terminal sessions.
import { memo, useEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react';

import { metaOf, text } from '../../../../feed/feedItem';
import { itemSignature } from '../../../../feed/feedItem';
import { fileTiles, summarizeBatch } from '../../../../turn/tools/mutationBatch';
import {
  expandedResultText,
  isAskEvent,
  isMcpEvent,
  isRunAppRow,
  isTerminalEvent,
  isTerminalRun,
  commandOf,
  lookupKind,
  lookupNames,
  shownAskAnswers,
  shownCommand,
  toolFace,
  toolResultText,
} from '../../../../turn/tools/toolFaces';
import { callIdentity, isFileEditEvent, isRefusedEvent, observationOf, type MutationBatchRow, type ToolRow } from '../../../../turn/tools/toolEvents';
import { readFoundNothing, readMissLines } from '../../../../turn/tools/readMisses';
import { runningLabels, stripSummary } from '../../../../turn/tools/toolSummary';
import { terminalReport, terminalRunFailed } from '../../../../turn/tools/terminalReport';
import { appliedPaths, editCardLabel, editFailureReason, isDeclinedEdit, partFailureReason, turnOfEvents } from '../../../../turn/tools/editCardLabel';
import { listHumanGates, subscribeHumanGates } from '../../../../turn/gates/humanGates';
import { isEditUndone, subscribeUndoneEdits, undoneEditsVersion } from '../../../../workspace/changes/undoneEdits';
import { ResearchCard, isResearchRow } from './ResearchCard';
import { LiveSessionCard, useLiveSession } from './TerminalSessionCard';
import { ScreenshotPreview, screenshotOf } from './ScreenshotPreview';

const eventOf = (row: ToolRow) => (row.type === 'event' ? row.event : row.anchor);

/** A row's compared signature: redraws only when its items change. */
export function rowSignature(row: ToolRow): string {
  return row.type === 'event' ? `${row.status}|${itemSignature(row.event)}` : `${row.status}|${row.events.map((event) => itemSignature(event)).join('\u0002')}`;
}

function StatusMark({ status }: { status: string }) {
  if (status === 'running') return <span className="tool-pulse" aria-label="Running" />;
  if (status === 'error') return <span className="tool-mark tool-mark-error" aria-label="Failed">!</span>;
  if (status === 'stopped') return <span className="tool-mark tool-mark-declined" aria-label="Stopped">■</span>;
  return <span className="tool-mark tool-mark-done" aria-label="Done">✓</span>;
}

function Tiles({ files }: { files: { path: string; stage: string }[] }) {
  const tiles = fileTiles(files);
  const shown = tiles.slice(0, 4);
  return (
    <div className="tool-tiles">
      {shown.map((tile) => (
        <span key={tile.key} className={`tool-tile tool-tile-${tile.stage}`} title={tile.key} data-stage={tile.stage}>
          <span className="tool-tile-name">{tile.name}</span>
          <span className="tool-tile-path">{tile.path}</span>
        </span>
      ))}
      {tiles.length > 4 && <span className="tool-tile-more">+{tiles.length - 4} more</span>}
    </div>
  );
}

/** The value shown after a status change settles: running at once, a final status 420 ms later. */
function useSettledStatus<T extends { status: string }>(value: T, final: boolean): T {
  const [shown, setShown] = useState(value);
  useEffect(() => {
    if (value.status === 'running' || final) {
      setShown(value);
      return undefined;
    }
    const timer = setTimeout(() => setShown(value), 420);
    return () => clearTimeout(timer);
  }, [value, final]);
  return value.status === 'running' ? value : shown.status === value.status ? value : shown;
}

export const MutationRow = memo(
  function MutationRow({ row, settled }: { row: MutationBatchRow; settled: boolean }) {
    const summary = useMemo(() => summarizeBatch(row.events, settled), [row, settled]);
    const shown = useSettledStatus(summary, settled);
    const gates = useSyncExternalStore(subscribeHumanGates, listHumanGates);
    useSyncExternalStore(subscribeUndoneEdits, undoneEditsVersion);
    const calls = new Set(row.events.flatMap((event) => [event.id, callIdentity(event)]));
    const awaitingApproval = gates.some((gate) => gate.kind === 'approval' && Boolean(gate.operation && calls.has(gate.operation.id)));
    const turnId = turnOfEvents(row.events);
    const paths = shown.status === 'done' ? appliedPaths(shown) : [];
    const undone = Boolean(turnId) && paths.length > 0 && paths.every((path) => isEditUndone(turnId, `/${path.replace(/^\/+/, '')}`));
    const label = editCardLabel(shown, row.events, { awaitingApproval, undone });
    const declined = shown.status === 'error' && isDeclinedEdit(row.events);
    // A failed call says why; one that applied in part names the changes it could not make.
    const reason = shown.status === 'error' ? (declined ? '' : editFailureReason(row.events)) : shown.status === 'done' ? partFailureReason(row.events) : '';
    const outcome = declined ? 'rejected' : undone ? 'undone' : awaitingApproval ? 'awaiting-approval' : shown.status;
    return (
      <div className={`tool-mutation-row tool-status-${declined ? 'declined' : shown.status}`} data-testid="mutation-row" data-status={shown.status} data-outcome={outcome}>
        <div className="tool-mutation-pill">
          <span className={`tool-verb tool-verb-${shown.verb}`} aria-hidden="true">
            {shown.verb === 'create' ? '+' : '±'}
          </span>
          {declined ? (
            <span className="tool-mark tool-mark-declined" aria-label="Rejected">
              ×
            </span>
          ) : (
            <StatusMark status={shown.status} />
          )}
          {label && <span className="tool-mutation-label">{label}</span>}
        </div>
        {shown.files.length > 0 && <Tiles files={shown.files} />}
        {reason && <p className="tool-mutation-reason">{reason}</p>}
      </div>
    );
  },
  (a, b) => a.settled === b.settled && rowSignature(a.row) === rowSignature(b.row),
);

function useStillRunning(row: ToolRow): boolean {
  const [late, setLate] = useState(false);
  const running = row.status === 'running';
  useEffect(() => {
    if (!running) {
      setLate(false);
      return undefined;
    }
    const timer = setTimeout(() => setLate(true), 8000);
    return () => clearTimeout(timer);
  }, [running]);
  return late && running;
}

export const SingleToolRow = memo(
  function SingleToolRow({ row, root, chatId, settled }: { row: ToolRow; root: string; chatId: string; settled: boolean }) {
    const event = eventOf(row);
    const [open, setOpen] = useState(false);
    const late = useStillRunning(row);
    if (isResearchRow(row)) return <ResearchCard row={row} chatId={chatId} settled={settled} />;
    let face = toolFace(event, { root, status: row.status });
    if (late && isTerminalRun(event) && !isRunAppRow(event) && !text(observationOf(event).terminalIntent)) face = `Still running terminal command: ${shownCommand(commandOf(event), root)}`;
    const session = useLiveSession(event);
    const meta = metaOf(event);
    const result = row.status !== 'running' && !isRunAppRow(event) && !session && meta.suppressToolDump !== true && meta.roduzazedWorkspaceTool !== true ? toolResultText(event) : '';
    const screenshot = row.status === 'done' ? screenshotOf(event) : null;
    return (
      <div className={`tool-row tool-status-${row.status}`} data-testid="tool-row" data-tool={event.name} data-status={row.status}>
        <button type="button" className="tool-face" disabled={!result} aria-expanded={result ? open : undefined} onClick={() => setOpen((value) => !value)}>
          <StatusMark status={row.status} />
          <span className="tool-face-text">{face}</span>
        </button>
        {isFileEditEvent(event) && <Tiles files={summarizeBatch([event], settled).files} />}
        {screenshot && <ScreenshotPreview shot={screenshot} />}
        {open && result && <pre className="tool-result">{expandedResultText(result)}</pre>}
        {session && <LiveSessionCard event={event} />}
      </div>
    );
  },
  (a, b) => a.root === b.root && a.chatId === b.chatId && a.settled === b.settled && rowSignature(a.row) === rowSignature(b.row),
);

/**
 * Failed rows leave the strip 420 ms after failing, at once in a settled block; edits and terminal
 * runs stay, since a failed command's exit code and output are what the user needs to see, and so do
 * calls the folder's file policy refused, whose reason the model was told too.
 */
function useHiddenFailures(rows: readonly ToolRow[], settled: boolean): Set<string> {
  const [hidden, setHidden] = useState<Set<string>>(() => new Set());
  const failedKey = rows
    .filter((row) => row.status === 'error' && !isFileEditEvent(eventOf(row)) && !isTerminalRun(eventOf(row)) && !isRefusedEvent(eventOf(row)))
    .map((row) => row.id)
    .join('|');
  useEffect(() => {
    const failed = failedKey ? failedKey.split('|') : [];
    if (failed.length === 0) return undefined;
    if (settled) {
      setHidden(new Set(failed));
      return undefined;
    }
    const timer = setTimeout(() => setHidden((previous) => new Set([...previous, ...failed])), 420);
    return () => clearTimeout(timer);
  }, [failedKey, settled]);
  if (!settled) return hidden;
  return failedKey ? new Set([...hidden, ...failedKey.split('|')]) : hidden;
}

/** The summary text: the summary when nothing runs, else the running rows' live labels cycling every 900 ms. */
function useSummaryText(rows: readonly ToolRow[], root: string, settled: boolean): string {
  const running = rows.some((row) => row.status === 'running');
  const summary = stripSummary(rows, { root, settled });
  const labels = running ? runningLabels(rows) : [];
  const cycling = labels.length >= 2;
  const [index, setIndex] = useState(0);
  const [shown, setShown] = useState(summary);
  const changedAt = useRef(0);
  const labelsKey = labels.join('\u0000');
  useEffect(() => {
    if (!cycling) return undefined;
    const timer = setInterval(() => setIndex((value) => value + 1), 900);
    return () => clearInterval(timer);
  }, [cycling]);
  const target = cycling ? labels[index % labels.length] : summary || 'Working';
  useEffect(() => {
    if (target === shown) return undefined;
    const wait = shown === '' || shown === 'Working' || !running ? 0 : Math.max(0, 900 - (Date.now() - changedAt.current));
    const timer = setTimeout(() => {
      changedAt.current = Date.now();
      setShown(target);
    }, wait);
    return () => clearTimeout(timer);
  }, [target, shown, running, labelsKey]);
  return running ? shown : summary || 'Working';
}

/** What a refused lookup's card says: the paths it named and the reason. */
function refusalText(event: ReturnType<typeof eventOf>): string {
  const asked = (event.args as Record<string, unknown> | undefined)?.paths;
  const paths = Array.isArray(asked) ? asked.filter((path): path is string => typeof path === 'string' && path.trim() !== '') : [];
  const names = paths.length ? paths : lookupNames(event);
  const reason = text(event.error) || 'Refused.';
  return names.length ? `${names.join(', ')}: ${reason}` : reason;
}

function StripDetails({ rows, root, chatId, settled }: { rows: ToolRow[]; root: string; chatId: string; settled: boolean }) {
  const lookups = rows.filter((row) => lookupKind(eventOf(row)));
  const names = Array.from(new Set(lookups.flatMap((row) => lookupNames(eventOf(row)))));
  // A search's details show the lines it found, not only what was sought.
  const searches = lookups.filter((row) => row.status === 'done' && lookupKind(eventOf(row)) === 'query' && toolResultText(eventOf(row)).trim() !== '');
  const terminals = rows.filter((row) => isTerminalEvent(eventOf(row)) && !isRunAppRow(eventOf(row)) && !['ready_background', 'blocked_for_input', 'detached', 'running'].includes(text(observationOf(eventOf(row)).terminalStatus)));
  const shots = rows.map((row) => (row.status === 'done' ? screenshotOf(eventOf(row)) : null)).filter(Boolean);
  const mcps = rows.filter((row) => isMcpEvent(eventOf(row)));
  const others = rows.filter((row) => !lookupKind(eventOf(row)) && !isTerminalEvent(eventOf(row)) && !isMcpEvent(eventOf(row)) && !screenshotOf(eventOf(row)));
  const outputOf = (row: ToolRow) => {
    const event = eventOf(row);
    const observation = observationOf(event);
    const error = text(event.error);
    const summary = text(observation.summary);
    return error || text(observation.stdout) || text(observation.stderr) || (summary ? `Result: ${summary.replace(/\.+$/, '')}.` : '');
  };
  return (
    <div className="tool-strip-details">
      {lookups.length > 0 && (
        <ul className="tool-strip-names">
          {names.length ? names.map((name) => <li key={name}>{name}</li>) : <li>No files named yet</li>}
        </ul>
      )}
      {searches.map((row) => (
        <pre key={row.id} className="tool-result tool-search-matches" data-testid="search-matches">
          {expandedResultText(toolResultText(eventOf(row)))}
        </pre>
      ))}
      {terminals.map((row) => {
        const event = eventOf(row);
        if (!isTerminalRun(event)) {
          return (
            <div key={row.id} className="tool-strip-terminal">
              {terminals.length > 1 && <div className="tool-strip-command">{shownCommand(commandOf(event), root)}</div>}
              {outputOf(row) && <pre className="tool-result">{outputOf(row)}</pre>}
            </div>
          );
        }
        const report = terminalReport(event);
        const failed = terminalRunFailed(event);
        return (
          <div key={row.id} className={`tool-strip-terminal${failed ? ' tool-strip-terminal-failed' : ''}`} data-testid="terminal-run" data-failed={failed}>
            {(terminals.length > 1 || failed) && <div className="tool-strip-command">{shownCommand(report.command, root)}</div>}
            {report.exitCode !== null && <div className="tool-strip-exit" data-testid="terminal-exit-code">Exit code {report.exitCode}</div>}
            {(report.output || outputOf(row)) && <pre className="tool-result">{report.output || outputOf(row)}</pre>}
          </div>
        );
      })}
      {shots.map((shot) => (
        <ScreenshotPreview key={shot!.path} shot={shot!} />
      ))}
      {mcps.map((row) => {
        const tool = text(observationOf(eventOf(row)).tool) || text((eventOf(row).args as Record<string, unknown> | undefined)?.tool);
        const result = toolResultText(eventOf(row));
        return (
          <div key={row.id} className="tool-strip-mcp">
            {mcps.length > 1 && tool && tool !== 'discover' && <div className="tool-strip-command">{tool}</div>}
            {result && <pre className="tool-result">{expandedResultText(result)}</pre>}
          </div>
        );
      })}
      {others.map((row) => (
        <SingleToolRow key={row.id} row={row} root={root} chatId={chatId} settled={settled} />
      ))}
    </div>
  );
}

export const ActivityStrip = memo(
  function ActivityStrip({ rows, root, chatId, settled }: { rows: ToolRow[]; root: string; chatId: string; settled: boolean }) {
    const research = rows.filter(isResearchRow);
    const hidden = useHiddenFailures(rows, settled);
    const strip = rows.filter((row) => !isResearchRow(row) && !hidden.has(row.id));
    const summary = useSummaryText(strip, root, settled);
    const [open, setOpen] = useState(false);
    const shotKey = strip.map((row) => screenshotOf(eventOf(row))?.path ?? '').join('|');
    const seenShots = useRef('');
    useEffect(() => {
      if (shotKey.replace(/\|/g, '') && shotKey !== seenShots.current) setOpen(true);
      seenShots.current = shotKey;
    }, [shotKey]);
    useEffect(() => {
      if (settled && !shotKey.replace(/\|/g, '')) setOpen(false);
    }, [settled, shotKey]);
    const running = strip.some((row) => row.status === 'running');
    const terminalRows = strip.filter((row) => isTerminalRun(eventOf(row)));
    const failedRun = running ? undefined : terminalRows.find((row) => terminalRunFailed(eventOf(row)));
    // A refused call says why at once, without opening the details.
    const refusals = strip.filter((row) => row.status === 'error' && isRefusedEvent(eventOf(row)));
    const refused = !running && refusals.length > 0;
    // A read tells the paths it found no file at, and one that found none is no success.
    const misses = running ? [] : strip.filter((row) => row.status === 'done').flatMap((row) => readMissLines(eventOf(row)));
    const unread = !running && strip.some((row) => row.status === 'done' && readFoundNothing(eventOf(row)));
    const failedExit = failedRun ? terminalReport(eventOf(failedRun)).exitCode : null;
    // A call stopped before it ended: the strip says so rather than show a success tick.
    const stopped = !running && !failedRun && strip.some((row) => row.status === 'stopped');
    const expandable = strip.length > 0;
    // A question once answered shows what was chosen without opening the details.
    const answered = strip.filter((row) => row.status === 'done' && isAskEvent(eventOf(row))).flatMap((row) => shownAskAnswers(eventOf(row)));
    return (
      <div className="tool-batch" data-testid="tool-batch">
        {research.map((row) => (
          <ResearchCard key={row.id} row={row} chatId={chatId} settled={settled} />
        ))}
        {strip.length > 0 && (
          <div className={`tool-strip${running ? ' tool-strip-running' : ''}`} data-testid="tool-strip">
            <button
              type="button"
              className="tool-summary"
              aria-expanded={open}
              title={open ? 'Hide tool details' : 'Show tool details'}
              aria-label={`${summary} — ${open ? 'Hide tool details' : 'Show tool details'}`}
              disabled={!expandable}
              onClick={() => setOpen((value) => !value)}
            >
              <StatusMark status={running ? 'running' : failedRun || refused || unread ? 'error' : stopped ? 'stopped' : 'done'} />
              <span className="tool-summary-text">{summary}</span>
              {stopped && (
                <span className="tool-summary-exit" data-testid="tool-stopped-badge">
                  stopped
                </span>
              )}
              {failedRun && failedExit !== null && failedExit !== 0 && (
                <span className="tool-summary-exit" data-testid="terminal-exit-badge">
                  exit {failedExit}
                </span>
              )}
            </button>
            {refusals.length > 0 && (
              <div className="tool-refusals" data-testid="tool-refusals">
                {refusals.map((row) => (
                  <div key={row.id} className="tool-refusal" data-testid="tool-refusal">
                    {refusalText(eventOf(row))}
                  </div>
                ))}
              </div>
            )}
            {misses.length > 0 && (
              <div className="tool-refusals" data-testid="tool-read-misses">
                {misses.map((line) => (
                  <div key={line} className="tool-refusal">
                    {line}
                  </div>
                ))}
              </div>
            )}
            {answered.length > 0 && (
              <dl className="tool-answers" data-testid="question-answers">
                {answered.map((entry, index) => (
                  <div key={index} className="tool-answer">
                    {entry.prompt && <dt>{entry.prompt}</dt>}
                    <dd>{entry.answer}</dd>
                  </div>
                ))}
              </dl>
            )}
            {open && <StripDetails rows={strip} root={root} chatId={chatId} settled={settled} />}
          </div>
        )}
        {terminalRows.map((row) => (
          <LiveSessionCard key={`session:${row.id}`} event={eventOf(row)} />
        ))}
      </div>
    );
  },
  (a, b) =>
    a.root === b.root &&
    a.chatId === b.chatId &&
    a.settled === b.settled &&
    a.rows.length === b.rows.length &&
    a.rows.every((row, index) => rowSignature(row) === rowSignature(b.rows[index])),
);

