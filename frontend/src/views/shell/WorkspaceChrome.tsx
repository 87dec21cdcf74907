// The header of the workspace surface: the folder button on the 40-pixel line
// the tool strips lie over (rendered into the shell's host), and below it
// "Hide files" while docked, the mode chip and the Remote Control badge.
import { createPortal } from 'react-dom';

import { useWorkspaceActions } from '../../workspace/WorkspaceProvider';
import { useWorkspaceSelector } from '../../workspace/store';
import { NO_WORKSPACE_NAME } from '../../workspace/paths';
import { isDesktopShell } from '../../core/bridge';
import type { HeaderChrome } from '../common/ShellContext';
import { RoduzazedSidebarToggle } from '../roduzazed/sidebar/RoduzazedSidebarToggle';
import { RemoteControlBadge } from '../remoteControl/RemoteControlBadge';
import { WorkspaceModeChip, desktopModeLabel, tunnelModeLabel } from './WorkspaceModeChip';

export function folderButtonLabel(state: { isCloning: boolean; projectName: string; bound: boolean }): string {
  if (state.isCloning) return 'Indexing...';
  if (!state.bound) return 'Open Workspace';
  return state.projectName;
}

export function WorkspaceChrome({ chrome, chromeOnly }: { chrome: HeaderChrome; chromeOnly: boolean }) {
  const { openWorkspace, leaveLocalTunnel } = useWorkspaceActions();
  const { projectName, isCloning, bound, tunnel, linkStatus } = useWorkspaceSelector((s) => ({
    projectName: s.projectName,
    isCloning: s.isCloning,
    bound: s.projectName !== NO_WORKSPACE_NAME,
    tunnel: ['connecting', 'waiting', 'connected'].includes(s.linkStatus),
    linkStatus: s.linkStatus,
  }));
  const tunnelLabel = tunnelModeLabel({ desktop: isDesktopShell(), linkStatus });
  const modeLabel = desktopModeLabel({ desktop: isDesktopShell(), linkStatus, bound }) ?? tunnelLabel;
  const label = folderButtonLabel({ isCloning, projectName, bound });
  const disabled = isCloning || tunnel;
  const docked = !chrome.collapsed && !chrome.sliding;

  const toolStrip =
    chrome.toolHost &&
    createPortal(
      <div className="workspace-tool-strip" data-fading={chrome.sliding ? 'true' : 'false'}>
        {isDesktopShell() && <RoduzazedSidebarToggle />}
      </div>,
      chrome.toolHost,
    );
  // In split view only the tool strip stays (the primary header shows the Remote Control badge):
  // the header takes no width from the columns.
  if (chromeOnly) return <>{toolStrip}</>;
  const status = docked || modeLabel;
  return (
    <header className="workspace-chrome" data-drag-region="true">
      <div className="workspace-chrome-line">
        <button
          type="button"
          className="workspace-folder-button"
          data-testid="workspace-folder-button"
          onClick={() => void openWorkspace()}
          disabled={disabled}
          aria-label={tunnel ? 'Use the mode dropdown to disconnect Local Tunnel' : undefined}
          title={bound ? projectName : undefined}
        >
          <span className="workspace-folder-name">{label}</span>
          {bound && !isCloning && <span className="workspace-folder-change">Change</span>}
        </button>
        {!status && <RemoteControlBadge />}
      </div>
      {status && (
        // The second line holds the dock's controls and signs at their full width, wrapping in a narrow dock.
        <div className="workspace-chrome-line workspace-chrome-status">
          {docked && (
            <button type="button" className="chrome-button" onClick={chrome.collapseWorkspace}>
              Hide files
            </button>
          )}
          {modeLabel && <WorkspaceModeChip label={modeLabel} onLocalDesktop={tunnelLabel ? leaveLocalTunnel : undefined} />}
          <RemoteControlBadge />
        </div>
      )}
      {toolStrip}
    </header>
  );
}
