// The files area with no folder open: open a folder or return to a recent one.
// Outside the desktop shell, the browser edition's own stage.
import { useEffect, useLayoutEffect, useState } from 'react';

import { invokeCore, isDesktopShell } from '../../core/bridge';
import { BrandMark } from '../common/BrandMark';
import { useWorkspaceActions } from '../../workspace/WorkspaceProvider';
import { useWorkspaceSelector } from '../../workspace/store';
import { BrowserPickerStage } from './BrowserPickerStage';
import { MISSING_LABEL, missingFolderText, recentRows, type RecentRow } from './recentWorkspaces';


export function GetStartedStage() {
  if (isDesktopShell()) return <DesktopGetStartedStage />;
  return <BrowserPickerStage />;
}

function DesktopGetStartedStage() {
  const { openWorkspace, openDesktopWorkspacePath } = useWorkspaceActions();
  const opening = useWorkspaceSelector((s) => s.isCloning);
  const [rows, setRows] = useState<RecentRow[]>([]);
  const [problem, setProblem] = useState('');

  useEffect(() => {
    // Recent folders are the desktop's; a browser page has none to list.
    if (!isDesktopShell()) return undefined;
    let current = true;
    invokeCore('vantor_list_recent_workspaces').then(
      (answer) => current && setRows(recentRows(answer)),
      () => current && setRows([]),
    );
    return () => {
      current = false;
    };
  }, []);

  // Marks for the start-up measurement: mounted (with its commit, which React may draw before the commit's
  // passive effects run), and drawn (after the next frame).
  useLayoutEffect(() => {
    if (typeof performance.mark !== 'function') return;
    performance.mark('quorvex:start-view');
    requestAnimationFrame(() => requestAnimationFrame(() => performance.mark('quorvex:start-view-painted')));
  }, []);

  const openRecent = (row: RecentRow) => {
    if (row.missing) {
      setProblem(missingFolderText(row.detail));
      return;
    }
    setProblem('');
    openDesktopWorkspacePath(row.detail).catch((error) => {
      console.warn('[workspace] Failed to open workspace:', error);
      setProblem(`${row.detail} could not be opened: ${error instanceof Error ? error.message : String(error)}`);
    });
  };

  return (
    <section className="get-started" aria-labelledby="get-started-heading" data-testid="get-started">
      <BrandMark className="get-started-mark" size={44} />
      <h2 id="get-started-heading">Get started</h2>
      <p className="get-started-lede">Open a local folder or return to work you were recently in.</p>
      <button type="button" className="button button-primary" onClick={() => void openWorkspace()} disabled={opening}>
        Open Folder
      </button>
      {rows.length > 0 && (
        <div className="recent-workspaces">
          <h3 className="caption">Recent workspaces</h3>
          <ul>
            {rows.map((row) => (
              <li key={row.id}>
                <button
                  type="button"
                  className={`recent-row${row.missing ? ' recent-row-missing' : ''}`}
                  data-missing={row.missing ? 'true' : undefined}
                  onClick={() => openRecent(row)}
                  disabled={opening}
                  title={row.missing ? missingFolderText(row.detail) : row.detail}
                >
                  <FolderIcon />
                  <span className="recent-text">
                    <span className="recent-name">{row.name}</span>
                    <span className="recent-detail">{row.detail}</span>
                  </span>
                  {row.missing ? (
                    <span className="recent-missing">{MISSING_LABEL}</span>
                  ) : (
                    <span className="recent-chevron" aria-hidden="true">
                      ›
                    </span>
                  )}
                </button>
              </li>
            ))}
          </ul>
          {problem && (
            <p className="recent-problem" role="alert" data-testid="recent-problem">
              {problem}
            </p>
          )}
        </div>
      )}
    </section>
  );
}

function FolderIcon() {
  return (
    <svg className="recent-icon" width="16" height="16" viewBox="0 0 16 16" aria-hidden="true">
      <path d="M1.5 3.5h4.2l1.4 1.5h7.4v7.5a1 1 0 0 1-1 1h-11a1 1 0 0 1-1-1z" fill="none" stroke="currentColor" strokeWidth="1.2" />
    </svg>
  );
}
