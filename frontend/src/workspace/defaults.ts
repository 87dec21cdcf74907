import { readLocal } from '../core/storage';
import { resolveThemeId } from '../theme/themes';
import { readStoredPolicy } from './aiFilePolicy';
import { NO_WORKSPACE_NAME } from './paths';
import type { AiFilePolicy, WorkspaceState } from './types';

export const THEME_KEY = 'vantor-theme';
export const DEFAULT_THEME = 'flexoki';

export function storedTheme(): string {
  return resolveThemeId(readLocal(THEME_KEY) || DEFAULT_THEME);
}

/** The store's state with no workspace open. */
export function defaultWorkspaceState(
  policy: AiFilePolicy = readStoredPolicy(),
  theme: string = storedTheme(),
): WorkspaceState {
  return {
    projectName: NO_WORKSPACE_NAME,
    fileTree: [],
    largestFiles: [],
    rootFileCount: null,
    isCloning: false,
    syncStatus: 'idle',
    indexSource: null,
    indexStatus: 'idle',
    indexProgress: { current: 0, total: 0 },
    changeMetaByPath: {},
    originalContentByPath: {},
    changeHistory: [],
    openTabs: [],
    activeTabPath: null,
    desktopWorkspace: null,
    linkStatus: 'disconnected',
    platform: null,
    chatChips: {},
    aiFilePolicy: policy,
    theme,
    pendingTunnelId: null,
    pendingTunnelSource: null,
    tunnelConnectionError: null,
    tunnelHealth: null,
    remoteWorkspaceRootPath: null,
    remoteWindowLabel: null,
    remoteChatId: null,
    localRootHandle: null,
    opfsRootHandle: null,
    tunnelHistoryHandle: null,
    browserSessionCredentials: {},
    browserGithubSaveTarget: null,
    changedOnDiskPaths: {},
    kestrevoWork: null,
    cloudWork: null,
  };
}
