// One desktop through its tunnel: the connection, the desktop's open chats
// and recent folders, and the thread of the chosen one.
import { pickerPageHref } from '../../tunnel/brokerAddress';
import type { ConnectionState } from '../../tunnel/brokerClient';
import { ProjectList } from './ProjectList';
import { ThreadView } from './ThreadView';
import { useTunnelSession } from '../../remotePhone/useTunnelSession';
import { chatPlace } from '../../remotePhone/chatPlace';

const CONNECTION_WORDS: Record<ConnectionState, string> = {
  connecting: 'Connecting',
  connected: 'Connected',
  waiting: 'Waiting for desktop',
  reconnecting: 'Reconnecting',
  closed: 'Disconnected',
};

export function TunnelView({ brokerOrigin, tunnelId }: { brokerOrigin: string; tunnelId: string }) {
  const session = useTunnelSession(brokerOrigin, tunnelId);
  const { connection, project } = session;
  return (
    <section className="rcp-tunnel" data-testid="tunnel-view">
      <header className="rcp-header">
        {project ? (
          <button type="button" className="rcp-ghost rcp-back" onClick={session.closeProject} aria-label="Back to projects">
            ‹
          </button>
        ) : (
          <a className="rcp-ghost rcp-back" href={pickerPageHref(window.location.href)} aria-label="All desktops">
            ‹
          </a>
        )}
        <div className="rcp-header-main">
          <div className="rcp-kicker">{session.desktopName || 'Desktop'}</div>
          <h1 className="rcp-title">{project ? project.name : 'Projects'}</h1>
        </div>
        <span className={`rcp-badge rcp-badge-${connection}`} data-testid="connection-state" data-state={connection}>
          {CONNECTION_WORDS[connection]}
        </span>
      </header>
      {session.error && (
        <p className="rcp-error" role="alert" data-testid="tunnel-error">
          {session.error}
        </p>
      )}
      {project && session.thread ? (
        <ThreadView project={project} place={chatPlace(project, session.presence)} thread={session.thread} onSend={session.send} onRetry={session.retry} onStop={session.stopTurn} onAnswer={session.answer} />
      ) : (
        <ProjectList presence={session.presence} busy={session.busy} connection={connection} onProject={session.openProject} onRecent={session.openRecent} />
      )}
    </section>
  );
}
