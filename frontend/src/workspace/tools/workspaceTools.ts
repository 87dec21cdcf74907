// The one facade through which the window reaches a workspace's files and
// terminals. It picks the backend for the current workspace mode at each
// call; in the desktop that is the desktop workspace backend, outside it the
// Remote Control tunnel backend while a tunnel is connected.
import { isDesktopShell } from '../../core/bridge';
import type { TunnelTools } from '../tunnel/tunnelTools';
import { getWorkspaceSnapshot } from '../store';
import type { WorkspaceState } from '../types';
import { DesktopWorkspaceBackend, type ChatOptions } from './desktopBackend';
import type { SearchOptions, SearchRequest } from './searchBatch';
import type { TerminalReceipt } from './terminalReceipt';

export const TOOLS_NOT_INITIALISED = 'initWorkspaceTools() not called';
export const COMPLETION_WAIT_MISSING = 'Terminal completion wait is not available in this workspace mode.';
export const PREVIEW_MISSING = 'Preview publishing is not available in this workspace mode.';
export const DIFF_REVIEW_MISSING = 'Workspace diff review is not available in this mode.';
export const DESKTOP_BROWSER_HOST_OWNED = 'Desktop browser execute is host-owned.';

let desktopBackend: DesktopWorkspaceBackend | null = null;
let tunnelBackend: TunnelTools | null = null;
let workspaceSnapshot: (() => WorkspaceState) | null = null;

/**
 * Makes the backends: outside the desktop shell the browser edition's chat runtime calls it with its
 * tunnel backend. Inside it the desktop backend is made on the first call that needs it, over the
 * store's snapshot, unless this made it first.
 */
export function initWorkspaceTools(snapshot: () => WorkspaceState, tunnel: TunnelTools | null = null): void {
  if (isDesktopShell() && !desktopBackend) desktopBackend = new DesktopWorkspaceBackend(snapshot);
  if (!isDesktopShell()) {
    workspaceSnapshot = snapshot;
    tunnelBackend = tunnel;
  }
}

/** The tunnel backend when a tunnel is connected outside the desktop shell. */
function connectedTunnel(): TunnelTools | null {
  if (isDesktopShell() || !tunnelBackend || workspaceSnapshot?.().linkStatus !== 'connected') return null;
  return tunnelBackend;
}

/** Whether commands can run inside the application: in the desktop shell, or over a connected tunnel. */
export const canRunInVantor = (): boolean => isDesktopShell() || connectedTunnel() !== null;

function backend(): DesktopWorkspaceBackend {
  if (!desktopBackend && isDesktopShell()) desktopBackend = new DesktopWorkspaceBackend(getWorkspaceSnapshot);
  if (!desktopBackend) throw new Error(TOOLS_NOT_INITIALISED);
  return desktopBackend;
}

export const workspaceTools = {
  readFile: async (path: string, options?: ChatOptions): Promise<string> => {
    const tunnel = connectedTunnel();
    return tunnel ? tunnel.readFile(path, options) : backend().readFile(path, options);
  },
  executeCommand: async (command: string, options?: ChatOptions & { options?: Record<string, unknown> }): Promise<TerminalReceipt> => {
    const tunnel = connectedTunnel();
    return tunnel ? tunnel.executeCommand(command, { threadId: options?.threadId }) : backend().executeCommand(command, options);
  },
  sendTerminalInput: async (sessionId: string, input: string, options?: ChatOptions) => {
    const tunnel = connectedTunnel();
    return tunnel ? tunnel.sendTerminalInput(sessionId, input, options) : backend().sendTerminalInput(sessionId, input, options);
  },
  stopTerminalSession: async (sessionId: string, options?: ChatOptions) => {
    const tunnel = connectedTunnel();
    return tunnel ? tunnel.stopTerminalSession(sessionId, options) : backend().stopTerminalSession(sessionId, options);
  },
  listTerminalSessions: async () => (connectedTunnel() ? [] : backend().listTerminalSessions()),
  awaitTerminalCompletion: async (sessionId = '', options?: ChatOptions): Promise<TerminalReceipt> => {
    const tunnel = connectedTunnel();
    if (tunnel) return tunnel.awaitTerminalCompletion(sessionId, options);
    backend();
    throw new Error(COMPLETION_WAIT_MISSING);
  },
  publishPreview: async (): Promise<never> => {
    backend();
    throw new Error(PREVIEW_MISSING);
  },
  reviewWorkspaceDiffs: async (): Promise<never> => {
    backend();
    throw new Error(DIFF_REVIEW_MISSING);
  },
  searchVovovediBatch: (requests: SearchRequest[], options?: SearchOptions) => backend().searchVovovediBatch(requests, options),
  searchCode: (
    query: string,
    maxResults = 20,
    scopePath = '',
    contextLines = 3,
    useRegex = true,
    caseSensitive = false,
    options: SearchOptions = {},
  ) =>
    backend().searchVovovediBatch(
      [{ path: scopePath || '/', query, max_results: maxResults, context_lines: contextLines, use_regex: useRegex, case_sensitive: caseSensitive }],
      options,
    ),
  useBrowser: async (): Promise<never> => {
    backend();
    throw new Error(DESKTOP_BROWSER_HOST_OWNED);
  },
  invalidateLaneBindings: (chatId?: string | null) => desktopBackend?.invalidateLaneBindings(chatId),
};

/** For tests: forget the backends. */
export function resetWorkspaceToolsForTests(): void {
  desktopBackend = null;
  tunnelBackend = null;
  workspaceSnapshot = null;
}
