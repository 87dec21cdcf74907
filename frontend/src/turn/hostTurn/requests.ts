// The core's `vantor://host-turn-request` events this listener answers: ask
// the user questions, approve a file edit, seal. Each answer goes
// back with `vantor_host_turn_reply` under the request's id.
import type { HostTurnRequestEvent } from '../../core/pageRecords.generated';
import { askQuestions, requestOperationApproval } from '../gates/humanGates';
import { isChatYolo } from '../turnSettings';
import { replyHostTurnRequest } from './hostTurnCommands';
import type { KeysOf } from '../../core/pageRecords';
import { hostTurnContext, isObject, text } from './hostTurnContext';
import { holdGateWait, isKilledJob } from './hostTurnRuns';
import { yoloForRoduzazed } from './notices';
import { readEditApproval } from './turnAsks';

export const HANDLED_ACTIONS = new Set(['host_turn_ask', 'host_turn_file_edit_approval', 'seal_host_turn']);

const cancelled = { ok: false, error: 'Coding turn was cancelled.', status: 'cancelled' } as const;

const isAbort = (error: unknown) => (error as { name?: unknown } | null)?.name === 'AbortError';

export async function answerHostTurnAsk(body: Record<string, unknown>): Promise<Record<string, unknown>> {
  const context = hostTurnContext(body);
  // A job the core killed stops its turns: a question one of them still asks is not shown.
  if (!context.turnId || isKilledJob(context.jobId)) return { ...cancelled };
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
  const ask = readEditApproval(body);
  if (!ask || !context.turnId) return { ok: false, approved: false, error: 'Coding turn was cancelled.', status: 'cancelled' };
  if (context.roduzazedDriven || context.viaRoduzazed) return { ok: true, approved: true, reason: 'roduzazed_yolo' };
  if (isChatYolo(context.threadId)) return { ok: true, approved: true, reason: 'yolo_mode' };
  if (!ask.needsApproval) return { ok: true, approved: true, reason: 'not_file_edit' };
  // A job the core killed stops its turns: no bar opens for an edit of one still running.
  if (isKilledJob(context.jobId)) return { ok: false, approved: false, reason: 'aborted', status: 'cancelled' };
  const { operationId, toolName, paths } = ask;
  const wait = holdGateWait(context.turnId, context.threadId, context.jobId);
  try {
    const decision = await requestOperationApproval(
      {
        id: operationId,
        kind: 'file-edit',
        toolName,
        args: {},
        mutationFlight: null,
        paths: [...paths],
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

/** Answers one request; false when it is not one of this listener's. */
/** The requests being answered now; the core sends a waiting one again when the page says it is ready. */
const answering = new Set<string>();

export function handleHostTurnRequest(event: unknown): boolean {
  if (!isObject(event)) return false;
  const payload: KeysOf<HostTurnRequestEvent> = event;
  const requestId = text(payload.requestId);
  const action = text(payload.action);
  if (!requestId || !HANDLED_ACTIONS.has(action)) return false;
  if (answering.has(requestId)) return true;
  answering.add(requestId);
  const body = isObject(payload.body) ? payload.body : {};
  void (async () => {
    let answer: unknown;
    try {
      const context = hostTurnContext(body);
      if (context.roduzazedDriven) yoloForRoduzazed(text(body.threadId));
      if (action === 'host_turn_ask') answer = await answerHostTurnAsk(body);
      else if (action === 'host_turn_file_edit_approval') answer = await answerFileEditApproval(body);
      else answer = { ok: true, status: 'turn_complete' };
    } catch (error) {
      const message = isAbort(error) ? 'Aborted' : (error as Error)?.message || 'Host turn request failed.';
      answer = { ok: false, error: message, status: 'failed' };
    }
    await replyHostTurnRequest(requestId, answer).catch(() => {});
    answering.delete(requestId);
  })();
  return true;
}
