// The desktop workspace backend: every file and terminal operation of the
// window, resolved through the asking chat's folder binding and handed to
// the core's commands.
import { invokeCore, listenGlobal } from '../../core/bridge';
import { treeWithoutHidden } from '../aiFilePolicy';
import { isDesktopWorkspaceActive } from '../store';
import type { WorkspaceState } from '../types';
import { rewriteWorkspacePaths } from './commandPaths';
import { LaneBindingCache } from '../../lanes/laneBindings';
import { resolveBoundPath, THREAD_ID_REQUIRED, type ResolvedPath } from './resolvePath';
import { searchBatch, type SearchRequest, type SearchOptions, type SearchResult } from './searchBatch';
import { awaitBoundaryFromCore, createReceiptWaiter, NO_SESSION_ID, type TerminalReceipt } from './terminalReceipt';
import { readBindingChange } from '../../core/pageRecords.generated';

export interface ChatOptions {
  threadId?: string;
  signal?: AbortSignal;
  [key: string]: unknown;
}

/** The caller's options without what the backend keeps for itself. */
function forwarded(options: ChatOptions = {}): Record<string, unknown> {
  const rest: Record<string, unknown> = { ...options };
  delete rest.signal;
  delete rest.workspaceRootPath;
  delete rest.workspaceRoot;
  delete rest.threadId;
  return rest;
}

function chatIdOf(options: ChatOptions | undefined): string {
  const id = typeof options?.threadId === 'string' ? options.threadId.trim() : '';
  if (!id) throw new Error(THREAD_ID_REQUIRED);
  return id;
}

export class DesktopWorkspaceBackend {
  readonly bindings = new LaneBindingCache();

  constructor(private readonly snapshot: () => WorkspaceState) {
    listenGlobal('vantor://chat-lane-binding-changed', (event) =>
      this.invalidateLaneBindings(readBindingChange(event.payload)?.chatId ?? null),
    ).catch((error) => console.warn('[desktop] chat lane binding subscription failed:', error));
  }

  isActive(): boolean {
    return isDesktopWorkspaceActive(this.snapshot());
  }

  invalidateLaneBindings(chatId?: string | null): void {
    this.bindings.invalidate(chatId);
  }

  async resolve(path: string, options: ChatOptions | undefined): Promise<ResolvedPath> {
    const chatId = chatIdOf(options);
    return resolveBoundPath(await this.bindings.get(chatId), chatId, path);
  }

  async readFile(path: string, options: ChatOptions = {}): Promise<string> {
    const resolved = await this.resolve(path, options);
    const answer = await invokeCore('vantor_read_file', { path: resolved.desktopPath, threadId: options.threadId });
    return typeof answer === 'string' ? answer : String(answer ?? '');
  }

  async executeCommand(command: string, options: ChatOptions & { options?: Record<string, unknown> } = {}): Promise<TerminalReceipt> {
    const chatId = chatIdOf(options);
    const binding = await this.bindings.get(chatId);
    const folder = binding?.main?.folder ?? '';
    const state = this.snapshot();
    const topLevel = treeWithoutHidden(state.fileTree, state.aiFilePolicy.hiddenPaths)
      .map((node) => node.path.split('/').filter(Boolean)[0] ?? '')
      .filter(Boolean);
    const line = rewriteWorkspacePaths(command, folder, topLevel);
    const waiter = createReceiptWaiter(options.signal);
    try {
      const answer = await invokeCore('vantor_execute_command', { command: line, threadId: chatId, options: options.options ?? {} });
      const sessionId = answer.sessionId.trim();
      if (!sessionId) throw new Error(NO_SESSION_ID);
      waiter.setSessionId(sessionId);
      return await Promise.race([waiter.wait(), awaitBoundaryFromCore(sessionId, options.signal)]);
    } finally {
      waiter.cancel();
    }
  }

  sendTerminalInput(sessionId: string, input: string, options: ChatOptions = {}): Promise<unknown> {
    return invokeCore('vantor_send_terminal_input', { sessionId, input, ...forwarded(options) });
  }

  stopTerminalSession(sessionId: string, options: ChatOptions = {}): Promise<unknown> {
    return invokeCore('vantor_stop_terminal_session', { sessionId, ...forwarded(options) });
  }

  async listTerminalSessions(): Promise<{ sessionId: string; status: string; command: string }[]> {
    const sessions = await invokeCore('vantor_list_terminal_sessions', {});
    return sessions
      .map(({ sessionId, status, command }) => ({ sessionId, status, command }))
      .filter((entry) => entry.sessionId !== '');
  }

  searchVovovediBatch(requests: SearchRequest[], options: SearchOptions = {}): Promise<SearchResult> {
    return searchBatch(requests, options);
  }
}
