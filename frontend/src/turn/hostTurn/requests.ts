// The core's `vantor://host-turn-request` events this listener answers: open
// a desk, ask the user questions, approve a file edit, seal. Each answer goes
// back with `vantor_host_turn_reply` under the request's id.
import { readEditApprovalAsk } from '../../core/pageRecords.generated';
import { isApprovalEditTool } from '../../feed/toolNames';
import { askQuestions, requestOperationApproval } from '../gates/humanGates';
import { activateYoloMode, isChatRunnable, isChatYolo, setChatYolo, setYoloAll } from '../turnSettings';
import { replyHostTurnRequest } from './hostTurnCommands';
import { hostTurnContext, isObject, text } from './hostTurnContext';
import { holdGateWait } from './hostTurnRuns';
import { yoloForRoduzazed } from './notices';

export const HANDLED_ACTIONS = new Set(['open_desk', 'host_turn_ask', 'host_turn_file_edit_approval', 'seal_host_turn']);

const cancelled = { ok: false, error: 'Coding turn was cancelled.', status: 'cancelled' } as const;

const isAbort = (error: unknown) => (error as { name?: unknown } | null)?.name === 'AbortError';

export async function answerHostTurnAsk(body: Record<string, unknown>): Promise<Record<string, unknown>> {
  const context = hostTurnContext(body);
  if (!context.turnId) return { ...cancelled };
  const wait = holdGateWait(context.turnId, context.threadId, context.jobId);
  try {
    const answers = await askQuestions(body.questions, context.threadId, context.turnId, wait.signal);
    return { ok: true, answers };
  } finally {
    wait.release();
  }
}

export async function answerFileEditApproval(body: Record<string, unknown>): Promise<Record<string, unknown>> {
  const context = hostTurnContext(body);
  const ask = readEditApprovalAsk(body);
  const operationId = ask ? text(ask.operationId) : '';
  if (!ask || !context.turnId || !operationId) return { ok: false, approved: false, error: 'Coding turn was cancelled.', status: 'cancelled' };
  if (context.roduzazedDriven || context.viaRoduzazed) return { ok: true, approved: true, reason: 'roduzazed_yolo' };
  if (isChatYolo(context.threadId)) return { ok: true, approved: true, reason: 'yolo_mode' };
  const toolName = text(ask.toolName) || 'file.edit';
  if (!isApprovalEditTool(toolName)) return { ok: true, approved: true, reason: 'not_file_edit' };
  const paths = ask.paths.map(text).filter(Boolean);
  const wait = holdGateWait(context.turnId, context.threadId, context.jobId);
  try {
    const decision = await requestOperationApproval(
      {
        id: operationId,
        kind: 'file-edit',
        toolName,
        args: {},
        mutationFlight: null,
        paths,
        targetCount: Math.max(ask.targetCount, paths.length, 1),
        description: paths.join(', '),
        requiresApprovalInYolo: false,
      },
      context.threadId,
      context.turnId,
      wait.signal,
    );
    if (decision.reason === 'aborted') return { ok: false, approved: false, reason: 'aborted', status: 'cancelled' };
    return { ok: true, approved: decision.approved === true, reason: decision.reason };
  } catch (error) {
    if (isAbort(error)) return { ok: false, approved: false, reason: 'aborted', status: 'cancelled' };
    return { ok: false, approved: false, reason: (error as Error)?.message || 'approval failed', status: 'failed' };
  } finally {
    wait.release();
  }
}

/** The window's folder attach for `open_desk` (the workspace provider offers it); null where the window has none. */
export type DeskAttach = (root: string) => Promise<{ deskChatId?: string; folder?: string } | null>;
let deskAttach: DeskAttach | null = null;
export function setDeskAttach(attach: DeskAttach | null): void {
  deskAttach = attach;
}

async function openDesk(body: Record<string, unknown>): Promise<Record<string, unknown>> {
  const root = text(body.rootPath) || text(body.root_path);
  if (!root) return { ok: false, error: 'rootPath is required to open a desk chat.' };
  if (!deskAttach) return { ok: false, error: 'Desk folder open is not available in this window.' };
  const attached = await deskAttach(root);
  const folder = text(attached?.folder) || root;
  const deskChatId = text(attached?.deskChatId);
  if (!deskChatId) return { ok: false, error: 'Desk attach did not return a desk chat id.' };
  if (!isChatRunnable(deskChatId) && !isChatRunnable(deskChatId, body.llm)) {
    return { ok: false, error: 'No runnable LLM provider. Connect OpenRouter or an OpenAI-compatible endpoint in Quorvex.', providerReady: false };
  }
  setChatYolo(deskChatId, true);
  setYoloAll(true);
  activateYoloMode();
  return { ok: true, threadId: deskChatId, workspaceRoot: folder, mode: 'human' };
}

/** Answers one request; false when it is not one of this listener's. */
/** The requests being answered now; the core sends a waiting one again when the page says it is ready. */
const answering = new Set<string>();

export function handleHostTurnRequest(payload: unknown): boolean {
  if (!isObject(payload)) return false;
  const requestId = text(payload.requestId);
  const action = text(payload.action);
  if (!requestId || !HANDLED_ACTIONS.has(action)) return false;
  if (answering.has(requestId)) return true;
  answering.add(requestId);
  const body = isObject(payload.body) ? payload.body : {};
  void (async () => {
    let answer: unknown;
    try {
      if (action === 'open_desk') answer = await openDesk(body);
      else {
        const context = hostTurnContext(body);
        if (context.roduzazedDriven) yoloForRoduzazed(text(body.threadId));
        if (action === 'host_turn_ask') answer = await answerHostTurnAsk(body);
        else if (action === 'host_turn_file_edit_approval') answer = await answerFileEditApproval(body);
        else answer = { ok: true, status: 'turn_complete' };
      }
    } catch (error) {
      const message = isAbort(error) ? 'Aborted' : (error as Error)?.message || 'Host turn request failed.';
      answer = { ok: false, error: message, status: 'failed' };
    }
    await replyHostTurnRequest(requestId, answer).catch(() => {});
    answering.delete(requestId);
  })();
  return true;
}
