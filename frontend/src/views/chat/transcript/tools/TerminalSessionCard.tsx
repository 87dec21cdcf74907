// The card of a terminal session that is still alive: its state and
// command, its last output, a kill control, its first address and, while it
// waits for input, a field to answer it.
import { useState } from 'react';

import { text } from '../../../../feed/feedItem';
import { isDesktopShell } from '../../../../core/bridge';
import { INPUT_SENT, commandOf, isRunAppRow, isTerminalRun } from '../../../../turn/tools/toolFaces';
import type { TerminalRunObservation } from '../../../../turn/tools/terminalReport';
import { observationOf, type ToolEvent } from '../../../../turn/tools/toolEvents';
import { openReplyLink } from '../MessageMarkdown';
import { terminalSessions, useTerminalSession, type TerminalSessionRecord } from '../../../../workspace/tools/terminalSessions';
import { workspaceTools } from '../../../../workspace/tools/workspaceTools';

const ALIVE = new Set(['ready_background', 'blocked_for_input', 'detached']);

export interface LiveSession {
  sessionId: string;
  status: string;
  command: string;
  urls: string[];
  inputPrompt: string;
  stdout: string;
}

/** The id of the terminal session a terminal run's row names, else ''. */
export function sessionIdOf(event: ToolEvent): string {
  if (!isTerminalRun(event)) return '';
  const observation: TerminalRunObservation = observationOf(event);
  return text(observation.terminalSessionId) || text(observation.sessionId);
}

/** The row's session while it is alive: known to the session store as running in the background, waiting or detached, or a run-app run that runs or has addresses. */
export function sessionOf(event: ToolEvent, record: TerminalSessionRecord | undefined): LiveSession | null {
  if (!isTerminalRun(event)) return null;
  const observation: TerminalRunObservation = observationOf(event);
  const sessionId = sessionIdOf(event);
  const urls = Array.isArray(observation.detectedUrls) ? observation.detectedUrls.map(String) : [];
  const status = record?.status ?? text(observation.terminalStatus);
  const alive = record ? ALIVE.has(record.status) : isRunAppRow(event) && (event.status === 'running' || urls.length > 0);
  if (!alive) return null;
  return {
    sessionId,
    status,
    command: record?.command || commandOf(event),
    urls: record?.detectedUrls.length ? record.detectedUrls : urls,
    inputPrompt: record?.inputPrompt || text(observation.inputPrompt),
    stdout: record?.stdout || text(observation.stdout),
  };
}

export function useLiveSession(event: ToolEvent): LiveSession | null {
  return sessionOf(event, useTerminalSession(sessionIdOf(event)));
}

const STATUS_WORDS: Record<string, string> = {
  ready_background: 'Running in background',
  blocked_for_input: 'Waiting for input',
  detached: 'Detached',
};

export function TerminalSessionCard({ session }: { session: LiveSession }) {
  const [output, setOutput] = useState(false);
  const [note, setNote] = useState('');
  const [input, setInput] = useState('');
  const detached = session.status === 'detached';
  const canKill = Boolean(session.sessionId) && isDesktopShell() && !detached;
  const kill = async () => {
    try {
      await workspaceTools.stopTerminalSession(session.sessionId);
      terminalSessions.update({ sessionId: session.sessionId, status: 'stopped' });
      setNote('Stopped terminal session.');
    } catch (error) {
      setNote((error as Error)?.message || 'Stop failed.');
    }
  };
  const send = async () => {
    try {
      await workspaceTools.sendTerminalInput(session.sessionId, `${input}\n`);
      setInput('');
      setNote(INPUT_SENT);
    } catch (error) {
      setNote((error as Error)?.message || 'Input failed.');
    }
  };
  return (
    <div className="terminal-session-card" data-testid="terminal-session-card" data-status={session.status}>
      <div className="terminal-session-head">
        <span className="terminal-session-status">{STATUS_WORDS[session.status] ?? 'Still running'}</span>
        <code className="terminal-session-command">{session.command}</code>
      </div>
      {detached && <p className="terminal-session-note">Durable session card preserved. No live process handle is attached here.</p>}
      <div className="terminal-session-actions">
        <button type="button" title={output ? 'Hide terminal output' : 'Show terminal output'} onClick={() => setOutput((value) => !value)}>
          Output
        </button>
        {canKill && (
          <button type="button" title="Kill terminal session" onClick={() => void kill()}>
            Kill
          </button>
        )}
        {session.urls[0] && (
          <a href={session.urls[0]} className="chat-link" onClick={(event) => (event.preventDefault(), openReplyLink(session.urls[0]))}>
            {session.urls[0]}
          </a>
        )}
      </div>
      {output && <pre className="tool-result">{session.stdout}</pre>}
      {session.status === 'blocked_for_input' && (
        <form
          className="terminal-session-input"
          onSubmit={(event) => {
            event.preventDefault();
            void send();
          }}
        >
          <input value={input} placeholder={session.inputPrompt || 'Send input to terminal'} onChange={(event) => setInput(event.target.value)} />
          <button type="submit">Send</button>
        </form>
      )}
      {note && <p className="terminal-session-note">{note}</p>}
    </div>
  );
}

/** The card when the row's session is alive, else nothing. */
export function LiveSessionCard({ event }: { event: ToolEvent }) {
  const session = useLiveSession(event);
  return session ? <TerminalSessionCard session={session} /> : null;
}
