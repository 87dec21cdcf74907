// One `vantor://host-turn-feed` record into the chat's feed and live slots,
// by `delta.kind`: reply and reasoning text into the slots, tool results and
// painted faces into the feed, attempts restarting the reply.
import { readAbandonRunningPaintsDelta, readMintedRequestEvent } from '../../core/pageRecords.generated';
import type { EditFlight, EditObservation } from '../../feed/editObservation';
import { removeThreadFeedItems, setThreadActiveRun, threadActiveRun, upsertThreadFeedItem } from '../../feed/feedStore';
import { isApprovalEditTool } from '../../feed/toolNames';
import { signalSnippetsRevision } from '../../snippets/snippetCommands';
import { requestOperationApproval, withdrawOperationApproval } from '../gates/humanGates';
import { getLiveSlot, clearLiveSlots, markMiseProof, markProviderWait, setLiveSlot } from '../liveSlots';
import { isChatYolo, storedChatModel } from '../turnSettings';
import { hostTurnContext, isObject, text, type HostTurnContext } from './hostTurnContext';
import { currentGateSignal, keepStreamedReasoning, preOpenSignal, releasePreOpened } from './hostTurnRuns';
import { toolNameOf } from '../tools/toolEvents';
import { flightPaths, policyVerdict } from './policyRefusedEdit';
import { slimToolEvent } from '../../feed/toolSlimming';
import { commitReplyText, ensurePendingReply } from './turnPaint';
import { readLaneDelta, revealComplete, type LaneDelta } from './turnAsks';
import { whiteboardHandOff } from './whiteboardHandOff';

const nowText = () => new Date().toISOString();

const UNSETTLED_TOOL = new Set(['', 'running', 'pending', 'queued']);

/** The slot's text continued (a fragment) or replaced (a non-blank whole text). */
function nextText(current: string | null, delta: LaneDelta | null): string {
  const content = delta?.content ?? '';
  if (delta?.fragment === true) return (current ?? '') + content;
  return content.trim() ? content : (current ?? '');
}

function slotText(chatId: string, kind: 'assistant' | 'reasoning', id: string): string | null {
  const slot = getLiveSlot(chatId, kind);
  return slot && slot.id === id ? slot.content : null;
}

function upsertTool(context: HostTurnContext, raw: Record<string, unknown>, wakeIndex: number): void {
  const event = slimToolEvent(raw);
  const id = text(event.id);
  if (!id) return;
  const metadata = { ...(isObject(event.metadata) ? event.metadata : {}), wakeIndex };
  upsertThreadFeedItem(
    context.threadId,
    { ...event, id, type: 'tool', role: 'assistant', createdAt: (event.createdAt as string | undefined) ?? nowText(), metadata },
    { turnId: context.turnId },
  );
  whiteboardHandOff(event, context);
  // The agent stashed a snippet: the snippets views read the stash again.
  if (toolNameOf({ ...event, id }) === 'user.snippets.stash' && text(event.status) === 'done') signalSnippetsRevision();
}

/**
 * The approval bar opens as soon as an edit is painted; the core's own request for the same operation joins it.
 * A face painted while the arguments still stream (it carries its stream index) may hold paths cut short ("inve"
 * on the way to "inventory/report.py"), so the early gate takes no path and counts no edit from it: the paths
 * and their count come from the core's request. The face painted from the finished call names its paths whole,
 * and the row shows them until that request comes.
 */
/** True for a face painted from arguments still streaming, false for one of the finished call. */
const isStreamingPaint = (face: Record<string, unknown>) => isObject(face.metadata) && typeof face.metadata.streamIndex === 'number';

export function preOpenApproval(context: HostTurnContext, face: Record<string, unknown>, flight: EditFlight): void {
  if (context.roduzazedDriven || context.viaRoduzazed || isChatYolo(context.threadId)) return;
  const editCount = typeof flight.editCount === 'number' ? flight.editCount : 0;
  if (!isApprovalEditTool(face.name) && editCount < 1) return;
  // An edit the folder's policy refuses is refused before the core asks: no approval shows for it,
  // nor for one whose streaming path could still become a refused one (a later paint decides).
  const verdict = policyVerdict(flightPaths(flight), [context.workspaceRoot]);
  if (verdict === 'refused') withdrawOperationApproval(text(face.id), context.threadId, context.turnId);
  if (verdict !== 'allowed') return;
  requestOperationApproval(
    {
      id: text(face.id),
      kind: 'file-edit',
      toolName: 'file.edit',
      args: {},
      mutationFlight: null,
      paths: [],
      targetCount: 0,
      description: '',
      requiresApprovalInYolo: false,
      paintedPaths: isStreamingPaint(face) ? [] : flightPaths(flight),
    },
    context.threadId,
    context.turnId,
    currentGateSignal(context.turnId) ?? preOpenSignal(context.turnId, text(face.id)),
  ).catch(() => {});
}

export function applyFeedRecord(record: unknown): void {
  if (!isObject(record)) return;
  const context = hostTurnContext(record);
  if (!context.threadId || !context.turnId) return;
  const delta = isObject(record.delta) ? record.delta : {};
  const wakeIndex = context.wakeIndex;
  const llm = isObject(record.llm) ? record.llm : {};
  const chat = context.threadId;
  // A record without its model keeps the one its turn opened with: a chat's stored model is empty
  // until its first turn is saved, and would head a new chat's reply "Agent" until then.
  const run = threadActiveRun(chat);
  const model = text(llm.model) || (run.turnId === context.turnId ? run.model : '') || storedChatModel(chat);
  const replyId = context.assistantLiveId;
  switch (text(delta.kind)) {
    case 'mise_proof':
      markMiseProof(chat, context.turnId);
      return;
    case 'minted_request':
      if (readMintedRequestEvent(delta)?.providerWait === true) markProviderWait(chat, context.turnId);
      return;
    case 'abandon_running_paints': {
      const ids = (readAbandonRunningPaintsDelta(delta)?.ids ?? []).map(text).filter(Boolean);
      removeThreadFeedItems(chat, ids);
      releasePreOpened(ids);
      return;
    }
    case 'attempt_start':
    case 'empty_expand_rewake': {
      const held = slotText(chat, 'assistant', replyId);
      if (held !== null) commitReplyText(context, held, model);
      clearLiveSlots(chat, 'assistant', context.turnId);
      setThreadActiveRun(chat, context.turnId, model);
      ensurePendingReply(context, model);
      if (delta.kind === 'attempt_start') markProviderWait(chat, context.turnId);
      return;
    }
    case 'quality_gate_release':
      commitReplyText(context, typeof delta.content === 'string' ? delta.content : '', model);
      return;
    case 'assistant': {
      const lane = readLaneDelta(delta);
      const next = nextText(slotText(chat, 'assistant', replyId), lane);
      if (!next.trim()) return;
      keepStreamedReasoning(chat, context.turnId);
      clearLiveSlots(chat, 'reasoning', context.turnId);
      const closed = revealComplete(lane);
      setLiveSlot(chat, { kind: 'assistant', id: replyId, turnId: context.turnId, content: next, ingestClosed: closed });
      if (closed) commitReplyText(context, next, model);
      return;
    }
    case 'reasoning': {
      const id = `${context.turnId}:wake:${wakeIndex}:reasoning`;
      const next = nextText(slotText(chat, 'reasoning', id), readLaneDelta(delta));
      if (next.trim()) setLiveSlot(chat, { kind: 'reasoning', id, turnId: context.turnId, content: next });
      return;
    }
    case 'tool_results':
      for (const raw of Array.isArray(delta.events) ? delta.events : []) {
        if (!isObject(raw)) continue;
        const observation = isObject(raw.observation) ? raw.observation : {};
        const metadata = isObject(raw.metadata) ? raw.metadata : {};
        if (observation.internalOnly === true || metadata.internalOnly === true || !text(raw.id)) continue;
        upsertTool(context, raw, wakeIndex);
        // A call with its result was decided: an approval opened for it early asks nothing any more.
        if (!UNSETTLED_TOOL.has(text(raw.status))) withdrawOperationApproval(text(raw.id), context.threadId, context.turnId);
      }
      return;
    case 'paint_face': {
      const face = isObject(delta.face) ? delta.face : null;
      if (!face || !text(face.id) || face.announce === false) return;
      const observation: EditObservation = isObject(face.observation) ? face.observation : {};
      if (isObject(observation.mutationFlight)) preOpenApproval(context, face, observation.mutationFlight);
      upsertTool(context, face, wakeIndex);
      return;
    }
    default:
      return;
  }
}
