// The core's Roduzazed requests about this window's coding threads, heard on
// `vantor://host-turn-request` beside the host-turn listener (which answers
// the turn's own actions). Every request this table sees is answered, a
// refusal included, so the core never waits for a time-out.
import { currentWindowLabel } from '../../core/bridge';
import type { HostTurnRequestEvent } from '../../core/pageRecords.generated';
import { isObject, text } from '../../feed/feedItem';
import { readChatLaneMainFolder } from '../../lanes/laneCommands';
import { replyHostTurnRequest } from '../../turn/hostTurn/hostTurnCommands';
import type { KeysOf } from '../../core/pageRecords';
import { HANDLED_ACTIONS } from '../../turn/hostTurn/requests';
import { attachJob, refuse, type Answer } from './attachJob';
import { cancelJob, jobSlots, settledJobs, settleRelease, slotA } from './jobBindings';
import { markPlanning } from './planningStep';

/** The requests the host-turn listener answers (the turn's own asks and seal); every other one is this table's. */
export const HOST_TURN_ACTIONS: ReadonlySet<string> = HANDLED_ACTIONS;

export const ALREADY_SETTLED = 'Roduzazed job already settled.';
export const NO_THREAD_BOUND = 'No Roduzazed coding thread bound for this job.';
export const PREP_NEEDS_THREAD = 'Prep requires a seated coding thread. Desk focus is not a folder source.';
export const TOOL_NOT_OWNED = 'Roduzazed workspace tool refused: this window does not own that job.';
export const TOOL_NO_THREAD = 'Roduzazed workspace tool refused: no coding thread bound for this job.';

export function workspaceToolRefusal(name: string): string {
  return `Roduzazed workspace tool refused: the core runs ${name || '(empty)'}; this window does not execute it.`;
}

/** Answers one action for a job; the body is the request's body. */
export async function answerCodingAction(action: string, jobId: string, body: Record<string, unknown>): Promise<Answer> {
  if (action === 'release') {
    // A peer's request, its body as the peer wrote it.
    const completion = isObject(body.completion) ? body.completion : {};
    settleRelease(jobId, { status: text(completion.status), threadId: text(completion.threadId) });
    return { ok: true, jobId: jobId || null };
  }
  if (action === 'cancel') {
    if (!jobId) return refuse('cancel requires jobId.');
    const threadId = text(body.threadId) || slotA(jobId) || null;
    cancelJob(jobId);
    return { ok: true, status: 'cancelled', jobId, threadId };
  }
  if (action === 'ensure_thread') {
    const threadId = slotA(jobId);
    if (!threadId) return refuse(NO_THREAD_BOUND);
    const workspaceRoot = await readChatLaneMainFolder(threadId).catch(() => '');
    return { ok: true, threadId, jobId, workspaceRoot };
  }
  if (action !== 'attach' && jobId && settledJobs.has(jobId)) return refuse(ALREADY_SETTLED);
  if (action === 'attach') return attachJob(jobId, body);
  if (action === 'begin_prep') {
    const threadId = text(body.threadId) || slotA(jobId);
    if (!threadId) return refuse(PREP_NEEDS_THREAD);
    markPlanning(threadId, 'running');
    return { ok: true, threadId };
  }
  if (action === 'roduzazed_workspace_tool') {
    const bound = jobSlots(jobId);
    if (!bound) return refuse(TOOL_NOT_OWNED);
    if (!(text(body.threadId) || bound.a)) return refuse(TOOL_NO_THREAD);
    return refuse(workspaceToolRefusal(text(body.toolName) || text(body.tool) || text(body.name)));
  }
  return refuse(`Unknown Roduzazed coding action: ${action}`);
}

/** Handles one `vantor://host-turn-request` payload; false when it is not this table's. */
export function handleCodingRequest(event: unknown, windowLabel = currentWindowLabel()): boolean {
  if (!isObject(event)) return false;
  const payload: KeysOf<HostTurnRequestEvent> = event;
  const requestId = text(payload.requestId);
  const action = text(payload.action);
  if (!requestId || !action || HOST_TURN_ACTIONS.has(action)) return false;
  const label = text(payload.windowLabel);
  if (label && label !== windowLabel) return false;
  const body = isObject(payload.body) ? payload.body : {};
  const jobId = text(body.jobId);
  void (async () => {
    let answer: Answer;
    try {
      answer = await answerCodingAction(action, jobId, body);
    } catch (error) {
      answer = refuse((error as Error)?.message || (typeof error === 'string' && error) || 'Roduzazed coding request failed.');
    }
    await replyHostTurnRequest(requestId, answer).catch(() => {});
  })();
  return true;
}
