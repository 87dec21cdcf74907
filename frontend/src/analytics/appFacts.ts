// What an analytics event says about the app: the platform, whether a local
// workspace is linked or the browser edition holds one, and which surface runs.
import type { WorkspaceState } from '../workspace/types';

export const DESKTOP_SURFACE = 'desktop';
export const WEB_SURFACE = 'web';

export interface AppFacts {
  platform: string | null;
  workspaceMode: 'local' | 'browser';
  hasWorkspace: boolean;
  appSurface: string;
  desktopVersion: string | null;
}

/** The shell's own answers, asked in the desktop only. */
export interface ShellFacts {
  desktop: boolean;
  platform: string | null;
  version: string | null;
}

export function appFacts(workspace: Pick<WorkspaceState, 'platform' | 'linkStatus' | 'fileTree'>, shell: ShellFacts): AppFacts {
  const workspaceMode = workspace.linkStatus === 'connected' ? 'local' : 'browser';
  return {
    platform: workspace.platform || (shell.desktop ? shell.platform : null) || null,
    workspaceMode,
    hasWorkspace: workspace.fileTree.length > 0 || workspaceMode !== 'browser',
    appSurface: shell.desktop ? DESKTOP_SURFACE : WEB_SURFACE,
    desktopVersion: shell.desktop ? shell.version : null,
  };
}
