// A Roduzazed wake as its coding thread shows it: the streaming text and
// reasoning of the wake, its workspace tool calls, and the sealed text that
// ends it. Every row carries the Roduzazed marks, so the transcript groups
// them into one Roduzazed block.
import type { RoduzazedFeedItem, RoduzazedFeedToolResult, RoduzazedFeedToolStart, RoduzazedFeedWakeSeal } from '../../core/pageRecords.generated';
import { isObject, type FeedItem } from '../../feed/feedItem';
import { removeThreadFeedItem, upsertThreadFeedItem } from '../../feed/feedStore';

/** The tool a wake calls to hand files to the coding agent: bookkeeping, never drawn. */
export const HIDDEN_WAKE_TOOL = 'files_to_pass_coding_agent_this_turn';

export const RODUZAZED_MARKS = { actor: 'roduzazed', roduzazed: true, humanProxy: true, viaRoduzazed: true } as const;

/** The live text and reasoning of each wake, by wake id, until its seal, and the calls of its tool rows still running. */
const liveWakes = new Map<string, { threadId: string; content: string; reasoning: string; running: Set<string> }>();

export const wakeReasoningId = (wakeId: string) => `${wakeId}:reasoning`;

/** When each wake was first seen: the creation time of all its rows, so a reload of the thread keeps them in place. */
const wakeTimes = new Map<string, string>();
function wakeTime(wakeId: string): string {
  let at = wakeTimes.get(wakeId);
  if (!at) {
    at = new Date().toISOString();
    wakeTimes.set(wakeId, at);
  }
  return at;
}

function liveOf(wakeId: string, threadId: string) {
  let live = liveWakes.get(wakeId);
  if (!live) {
    live = { threadId, content: '', reasoning: '', running: new Set() };
    liveWakes.set(wakeId, live);
  }
  return live;
}

function next(current: string, fragment: string, replace: boolean): string {
  if (replace) return fragment;
  return fragment ? current + fragment : current;
}

function writeText(threadId: string, wakeId: string, model: string, content: string, extra: Record<string, unknown> = {}): void {
  upsertThreadFeedItem(
    threadId,
    {
      id: wakeId,
      type: 'text',
      role: 'user',
      content,
      createdAt: wakeTime(wakeId),
      metadata: { ...RODUZAZED_MARKS, providerModel: model, feedLane: 'durable', streaming: true, pending: false, ...extra },
    },
    { turnId: wakeId },
  );
}

function writeReasoning(threadId: string, wakeId: string, model: string, reasoning: string): void {
  const id = wakeReasoningId(wakeId);
  if (!reasoning) {
    removeThreadFeedItem(threadId, id);
    return;
  }
  upsertThreadFeedItem(
    threadId,
    {
      id,
      type: 'text',
      role: 'user',
      content: reasoning,
      createdAt: wakeTime(wakeId),
      metadata: { ...RODUZAZED_MARKS, providerModel: model, feedLane: 'durable', liveKind: 'reasoning', reasoning: true, streaming: true },
    },
    { turnId: wakeId },
  );
}

function writeTool(threadId: string, wakeId: string, model: string, item: RoduzazedFeedToolStart | RoduzazedFeedToolResult): void {
  const callId = item.toolCallId.trim();
  const name = item.toolName.trim();
  if (!callId || name === HIDDEN_WAKE_TOOL) return;
  const row: FeedItem = {
    id: callId,
    type: 'tool',
    role: 'assistant',
    name,
    args: isObject(item.arguments) ? item.arguments : {},
    status: item.phase === 'tool_start' ? 'running' : item.ok ? 'done' : 'error',
    createdAt: wakeTime(wakeId),
    metadata: {
      ...RODUZAZED_MARKS,
      providerModel: model,
      roduzazedWorkspaceTool: true,
      providerToolCallId: callId,
      streamedToolStart: item.phase === 'tool_start',
      suppressToolDump: true,
    },
  };
  if (item.phase === 'tool_result') row.result = item.resultText;
  upsertThreadFeedItem(threadId, row, { turnId: wakeId });
  const running = liveOf(wakeId, threadId).running;
  if (row.status === 'running') running.add(callId);
  else running.delete(callId);
}

function sealWake(threadId: string, wakeId: string, model: string, item: RoduzazedFeedWakeSeal): void {
  const live = liveWakes.get(wakeId);
  const content = item.content.trim() ? item.content : live?.content ?? '';
  const extra: Record<string, unknown> = { streaming: false, pending: false, turnCompletedAt: new Date().toISOString() };
  if (item.closeAction?.trim()) extra.closeAction = item.closeAction.trim();
  if (item.summary?.trim()) extra.summary = item.summary.trim();
  writeText(threadId, wakeId, model, content, extra);
  removeThreadFeedItem(threadId, wakeReasoningId(wakeId));
  // A sealed wake runs nothing more: a call still without a result of its own is the close call the
  // seal answers, and the sealed text says what it decided; its row goes, so that the chat never
  // shows the decided wake as still working (live, or loaded again after the run ended).
  for (const callId of live?.running.keys() ?? []) removeThreadFeedItem(threadId, callId);
  liveWakes.delete(wakeId);
}

/**
 * Applies one wake record to the feed of the thread `threadId` (the record's own, or the job's slot A
 * when it names none). Records without a wake id change nothing. Returns whether the record was applied.
 */
export function applyRoduzazedFeedItem(item: RoduzazedFeedItem, threadId: string): boolean {
  const wakeId = item.assistantId.trim();
  if (!threadId.trim() || !wakeId) return false;
  threadId = threadId.trim();
  const model = item.model.trim() || 'Roduzazed';
  switch (item.phase) {
    case 'wake_start':
      return true;
    case 'assistant': {
      const live = liveOf(wakeId, threadId);
      const content = next(live.content, item.contentFragment, item.contentReplace);
      const reasoning = next(live.reasoning, item.reasoningFragment, item.reasoningReplace);
      if (content !== live.content) {
        live.content = content;
        writeText(threadId, wakeId, model, content);
      }
      if (reasoning !== live.reasoning) {
        live.reasoning = reasoning;
        writeReasoning(threadId, wakeId, model, reasoning);
      }
      return true;
    }
    case 'tool_start':
    case 'tool_result':
      writeTool(threadId, wakeId, model, item);
      return true;
    case 'wake_seal':
      sealWake(threadId, wakeId, model, item);
      return true;
  }
}

export function resetWakeFeedForTests(): void {
  liveWakes.clear();
  wakeTimes.clear();
}
