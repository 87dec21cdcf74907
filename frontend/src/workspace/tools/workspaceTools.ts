// The one facade through which the window reaches a workspace's files and
// terminals. It picks the backend for the current workspace mode at each
// call; in the desktop that is the desktop workspace backend.
import { isDesktopShell } from '../../core/bridge';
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

/** Makes the backends; inside the desktop shell the page's main module calls it once with the store's snapshot. */
export function initWorkspaceTools(snapshot: () => WorkspaceState): void {
  if (isDesktopShell() && !desktopBackend) desktopBackend = new DesktopWorkspaceBackend(snapshot);
}

function backend(): DesktopWorkspaceBackend {
  if (!desktopBackend) throw new Error(TOOLS_NOT_INITIALISED);
  return desktopBackend;
}

export const workspaceTools = {
  readFile: (path: string, options?: ChatOptions) => backend().readFile(path, options),
  executeCommand: (command: string, options?: ChatOptions & { options?: Record<string, unknown> }): Promise<TerminalReceipt> =>
    backend().executeCommand(command, options),
  sendTerminalInput: (sessionId: string, input: string, options?: ChatOptions) => backend().sendTerminalInput(sessionId, input, options),
  stopTerminalSession: (sessionId: string, options?: ChatOptions) => backend().stopTerminalSession(sessionId, options),
  listTerminalSessions: async () => backend().listTerminalSessions(),
  awaitTerminalCompletion: async (): Promise<TerminalReceipt> => {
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
}
