// The desktop's desk and side chats that have a folder, then its recent
// folders; picking one opens its thread.
import type { ConnectionState } from '../../tunnel/brokerClient';
import { folderNameOf, type DesktopPresence, type DesktopProject, type RecentFolder } from '../../tunnel/desktopRecords';

interface ProjectListProps {
  presence: DesktopPresence | null;
  busy: boolean;
  connection: ConnectionState;
  onProject(project: DesktopProject): void;
  onRecent(recent: RecentFolder): void;
}

export function ProjectList({ presence, busy, connection, onProject, onRecent }: ProjectListProps) {
  const reachable = connection === 'connected';
  const projects = presence?.projects ?? [];
  const openPaths = new Set(projects.map((project) => project.path));
  const recents = (presence?.recents ?? []).filter((recent) => !openPaths.has(recent.path));
  if (!presence) {
    return (
      <p className="rcp-muted" role="status">
        {reachable ? 'Waiting for the desktop to list its chats…' : 'Open Quorvex on your desktop and turn on Remote Control.'}
      </p>
    );
  }
  return (
    <div className="rcp-projects" aria-busy={busy}>
      <h2 className="rcp-section">Open on desktop · desk first, then the latest side chat</h2>
      {projects.length === 0 ? (
        <p className="rcp-muted">No desk or side chat with a folder is open on the desktop.</p>
      ) : (
        <ul className="rcp-list">
          {projects.map((project) => (
            <li key={project.chatId}>
              <button type="button" className="rcp-row" data-testid="project-row" disabled={busy || !reachable} onClick={() => onProject(project)}>
                <span className={`rcp-dot ${project.active ? 'rcp-dot-on' : ''}`} aria-hidden="true" />
                <span className="rcp-row-main">
                  <span className="rcp-row-name">{project.name}</span>
                  <span className="rcp-row-sub">
                    {project.kind === 'side' ? 'Side chat' : 'Desk'} · {folderNameOf(project.path)}
                  </span>
                </span>
                <span className={`rcp-state ${project.running ? 'rcp-state-running' : ''}`} data-testid="project-state">
                  {project.running ? 'Working…' : 'Idle'}
                </span>
                <span className="rcp-chevron" aria-hidden="true">›</span>
              </button>
            </li>
          ))}
        </ul>
      )}
      {recents.length > 0 && (
        <>
          <h2 className="rcp-section">Recent folders</h2>
          <ul className="rcp-list">
            {recents.map((recent) => (
              <li key={recent.path}>
                <button type="button" className="rcp-row" data-testid="recent-row" disabled={busy || !reachable} onClick={() => onRecent(recent)}>
                  <span className="rcp-row-main">
                    <span className="rcp-row-name">{recent.name}</span>
                    <span className="rcp-row-sub">Folder on the desktop</span>
                  </span>
                  <span className="rcp-chevron" aria-hidden="true">›</span>
                </button>
              </li>
            ))}
          </ul>
        </>
      )}
    </div>
  );
}
