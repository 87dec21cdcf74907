// The window's calls of a host chat turn: start, stop, cancel one tool,
// reply to a request, and the ready signal. Each start first drops the chat's
// queued follow-up; a stop leaves it to go out when the stopped turn ends.
import { invokeCore, isDesktopShell, type CommandAnswer, type CommandArgs, type Writable } from '../../core/bridge';

export const NEEDS_DESKTOP = 'Host chat turns require the Quorvex desktop app.';
export const START_NEEDS_THREAD = 'threadId is required for host chat turn.';
export const HUMAN_NEEDS_THREAD = 'threadId is required to start a host chat turn.';
export const HUMAN_NEEDS_TEXT = 'text is required to start a host chat turn.';

const text = (value: unknown) => (typeof value === 'string' ? value.trim() : '');

export interface HostTurnStart {
  threadId: string;
  text: string;
  mode?: string;
  jobId?: string;
  workspaceRoot?: string;
  llm?: Record<string, unknown>;
  images?: unknown[];
  modelContent?: string;
  wakeToolPrefs?: Record<string, unknown>;
  turnId?: string;
  assistantLiveId?: string;
  interrupt?: boolean;
  attachedPaths?: string[];
  /** The key of the chat's kept queued message the turn sends: the core takes it off the queue as it saves it. */
  queuedSendKey?: string;
}

/** What the core reads of a turn start. */
export type HostTurnStartRequest = Writable<CommandArgs<'vantor_host_chat_turn_start'>['request']>;

/** The start request, keys in their order, absent ones left out. */
export function startRequest(input: HostTurnStart): HostTurnStartRequest {
  const request: HostTurnStartRequest = { threadId: text(input.threadId), text: input.text, mode: text(input.mode) || 'human' };
  if (text(input.jobId)) request.jobId = text(input.jobId);
  if (text(input.workspaceRoot)) request.workspaceRoot = text(input.workspaceRoot);
  if (input.llm) request.llm = input.llm;
  if (Array.isArray(input.images) && input.images.length > 0) request.images = input.images;
  const model = text(input.modelContent);
  if (model && model !== input.text) request.modelContent = model;
  if (input.wakeToolPrefs) request.wakeToolPrefs = input.wakeToolPrefs;
  if (text(input.turnId)) request.turnId = text(input.turnId);
  if (text(input.assistantLiveId)) request.assistantLiveId = text(input.assistantLiveId);
  if (input.interrupt === true) request.interrupt = true;
  const paths = (input.attachedPaths ?? []).map(text).filter(Boolean);
  if (paths.length > 0) request.attachedPaths = paths;
  if (text(input.queuedSendKey)) request.queuedSendKey = text(input.queuedSendKey);
  return request;
}

/** What a start answers: the started turn, or the designer job a message "@designer <brief>" started. */
export type HostTurnStarted = CommandAnswer<'vantor_host_chat_turn_start'>;

export async function startHostChatTurn(input: HostTurnStart): Promise<HostTurnStarted> {
  if (!isDesktopShell()) throw new Error(NEEDS_DESKTOP);
  const threadId = text(input.threadId);
  if (!threadId) throw new Error(START_NEEDS_THREAD);
  return invokeCore('vantor_host_chat_turn_start', { request: startRequest(input) });
}

/** The composer's start: text "(image)" when only images go, model content only when it differs. */
export async function startHumanHostChatTurn(input: {
  chatId: string;
  text: string;
  images?: unknown[];
  workspaceRoot?: string;
  modelContent?: string;
  llm?: Record<string, unknown>;
  wakeToolPrefs?: Record<string, unknown>;
  attachedPaths?: string[];
  queuedKey?: string;
}): Promise<HostTurnStarted> {
  const threadId = text(input.chatId);
  if (!threadId) throw new Error(HUMAN_NEEDS_THREAD);
  const images = Array.isArray(input.images) ? input.images : [];
  const message = text(input.text);
  if (!message && images.length === 0) throw new Error(HUMAN_NEEDS_TEXT);
  const sent = message || '(image)';
  const modelContent = text(input.modelContent);
  return startHostChatTurn({
    threadId,
    text: sent,
    mode: 'human',
    workspaceRoot: input.workspaceRoot,
    llm: input.llm,
    images,
    modelContent: modelContent && modelContent !== message ? modelContent : undefined,
    wakeToolPrefs: input.wakeToolPrefs,
    attachedPaths: input.attachedPaths,
    queuedSendKey: input.queuedKey,
  });
}

export async function stopHostChatTurn(chatId: string, turnId?: string): Promise<boolean> {
  const threadId = text(chatId);
  if (!isDesktopShell() || !threadId) return false;
  const request: Writable<CommandArgs<'vantor_host_chat_turn_stop'>['request']> = { threadId };
  if (text(turnId)) request.turnId = text(turnId);
  return Boolean(await invokeCore('vantor_host_chat_turn_stop', { request }));
}

export async function cancelHostTurnTool(chatId: string, callId: string): Promise<boolean> {
  const threadId = text(chatId);
  const id = text(callId);
  if (!isDesktopShell() || !threadId || !id) return false;
  return Boolean(await invokeCore('vantor_host_chat_turn_cancel_tool', { request: { threadId, callId: id } }));
}

export function replyHostTurnRequest(requestId: string, payload: unknown): Promise<unknown> {
  return invokeCore('vantor_host_turn_reply', { request: { requestId, payload } });
}

export function sendHostTurnReady(workspaceRoot: string): void {
  invokeCore('vantor_host_turn_ready', { request: { ready: true, workspaceRoot } }).catch(() => {});
}
