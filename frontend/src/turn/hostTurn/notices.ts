// The core's `vantor://host-turn-notify` notices: a turn opening, a feed
// record relayed, a gate settled, preparation steps, and the seal that writes
// the turn's final metadata onto its reply.
import {
  readHostTurnSeal,
  readPrepActivity,
  readSeatedNotice,
  type HostTurnNotify,
  type HostTurnSeal,
  type PrepActivity,
  type VerificationReceipt,
} from '../../core/pageRecords.generated';
import type { BrowserTurnSeal } from '../browser/browserTurnSeal';
import { setCurrentThread, setThreadActiveRun, threadFeedItem, threadTurnItems, updateThreadFeedItem, upsertThreadFeedItem } from '../../feed/feedStore';
import { metaOf, type FeedItem } from '../../feed/feedItem';
import { readUsage } from '../../feed/itemMerge';
import { clearLiveSlots, liveSlotTextFor } from '../liveSlots';
import { activateYoloMode, chatModel, setChatYolo, setYoloAll, storedChatModel } from '../turnSettings';
import { withTurnOpened } from '../../threads/threadRecords';
import { setThreadState } from '../../threads/threadStore';
import { applyFeedRecord } from './feedRecords';
import type { KeysOf } from '../../core/pageRecords';
import { hostTurnContext, isObject, shownTurnError, text, transportCode } from './hostTurnContext';
import { closeTurn, noteSealed, releasePreOpenedOfTurn, sealedHostTurns, sealingHostTurns, settleChatRuns } from './hostTurnRuns';
import { paintOpening } from './turnPaint';

/** Turns YOLO on for a Roduzazed-driven chat (or the default without a chat) and the settings' YOLO mode. */
export function yoloForRoduzazed(chatId: string): void {
  if (chatId) setChatYolo(chatId, true);
  else setYoloAll(true);
  activateYoloMode();
}

export interface ContextAnswer {
  ok: boolean;
  code?: string;
  error?: string;
  status?: string;
  sessionId?: string;
  threadId?: string;
  turnId?: string;
  model?: string;
}

/** A turn opens: its run marked, its chat current, its slots cleared, its opening painted once. */
export function openHostTurn(body: unknown): ContextAnswer {
  const raw = isObject(body) ? body : {};
  const context = hostTurnContext(raw);
  const messageText = text(raw.text);
  const images = Array.isArray(raw.images) ? raw.images : null;
  const model = chatModel(context.threadId, raw.llm) || storedChatModel(context.threadId);
  if (!context.threadId) return { ok: false, code: 'host_thread_missing', error: 'This chat isn\u2019t ready yet. Open a chat and try again.' };
  if (!context.turnId) {
    console.warn('[hostTurnContext] host_turn_context without turnId');
    return { ok: false, error: 'Coding turn was cancelled.', status: 'cancelled', code: 'host_context_invariant' };
  }
  setThreadActiveRun(context.threadId, context.turnId, model);
  setCurrentThread(context.threadId);
  clearLiveSlots(context.threadId);
  paintOpening(context, { text: messageText, images, viaRoduzazed: context.viaRoduzazed }, model);
  if (!context.roduzazedDriven) setThreadState((state) => withTurnOpened(state, context.threadId, new Date().toISOString()));
  return { ok: true, sessionId: context.sessionId, threadId: context.threadId, turnId: context.turnId, model };
}

/** A turn's seal: the core's, as its reader took it, or the browser edition's own. */
export type TurnSeal = HostTurnSeal | BrowserTurnSeal;

type SealReceipt = NonNullable<HostTurnSeal['turnReceipt']> | { readonly mutationReceipts: readonly [] };

/** What the reply and the answer are written from, whichever side sealed the turn. */
interface SealRead {
  readonly threadId: string;
  readonly turnId: string;
  readonly sessionId: string;
  readonly jobId: string;
  readonly replyId: string;
  readonly status: string;
  readonly assistantText: string;
  /** The error as the sealing side wrote it ('' when none). */
  readonly error: string;
  readonly stopReason: string;
  readonly model: string;
  readonly usage: HostTurnSeal['aggregateUsage'] | null;
  readonly receipt: SealReceipt;
}

const NO_RECEIPT: SealReceipt = { mutationReceipts: [] };

function coreSeal(seal: HostTurnSeal): SealRead {
  const turnId = text(seal.turnId);
  return {
    threadId: text(seal.threadId),
    turnId,
    sessionId: text(seal.sessionId),
    jobId: text(seal.jobId),
    replyId: text(seal.assistantLiveId) || `assistant_${turnId}`,
    status: text(seal.status) || 'turn_complete',
    assistantText: seal.assistantText ?? '',
    error: seal.error ?? '',
    stopReason: '',
    model: text(seal.llm?.model),
    usage: seal.aggregateUsage,
    receipt: seal.turnReceipt ?? NO_RECEIPT,
  };
}

function browserSeal(seal: BrowserTurnSeal): SealRead {
  const turnId = text(seal.turnId);
  return {
    threadId: text(seal.threadId),
    turnId,
    sessionId: '',
    jobId: '',
    replyId: `assistant_${turnId}`,
    status: seal.status,
    assistantText: seal.assistantText,
    error: seal.error,
    stopReason: text(seal.stopReason),
    model: text(seal.model),
    usage: seal.usage,
    receipt: NO_RECEIPT,
  };
}

const hasText = (item: FeedItem) => typeof item.content === 'string' && item.content.trim() !== '';

/** Writes the turn's final metadata onto its reply item, at most once per turn (or session). */
export async function sealHostTurn(turnSeal: TurnSeal): Promise<Record<string, unknown>> {
  const seal = 'edition' in turnSeal ? browserSeal(turnSeal) : coreSeal(turnSeal);
  const { status, assistantText, stopReason, receipt } = seal;
  const context = { threadId: seal.threadId, turnId: seal.turnId, jobId: seal.jobId };
  const failed = status === 'failed';
  const cancelled = status === 'cancelled';
  const shownError = failed ? shownTurnError(seal.error) : null;
  const code = failed ? transportCode(seal.error) : '';
  const key = seal.turnId || seal.sessionId;
  if (key && (sealingHostTurns.has(key) || sealedHostTurns.has(key))) return { ok: true, skippedDuplicate: true };
  if (key) sealingHostTurns.add(key);
  try {
    if (!context.turnId) {
      return { ok: true, status, threadId: context.threadId, turnId: null, assistantText, error: shownError, turnReceipt: { mutationReceipts: [] } };
    }
    const metadata: Record<string, unknown> = {
      feedLane: 'durable',
      streaming: false,
      pending: false,
      model: seal.model || storedChatModel(context.threadId),
      turnCompletedAt: new Date().toISOString(),
    };
    const usage = readUsage(seal.usage);
    if (usage) metadata.usage = { ...usage };
    if (cancelled) {
      metadata.stopped = true;
      // A stop the user did not ask for (a folder changed under the turn) says why it stopped.
      metadata.error = stopReason || 'Stopped by you.';
    }
    if (failed) {
      metadata.error = shownError;
      if (code) metadata.transportCode = code;
    }
    const { replyId } = seal;
    // Text the user saw stream in stays when the turn ends before it was committed (a stop, a failure).
    const held = liveSlotTextFor(context.threadId, replyId);
    const before = threadFeedItem(context.threadId, replyId);
    if (held && held.trim() && !(before && hasText(before))) {
      upsertThreadFeedItem(context.threadId, { id: replyId, type: 'text', role: 'assistant', content: held }, { turnId: context.turnId });
    }
    const turnItems = threadTurnItems(context.threadId, context.turnId);
    const reply = turnItems.find((item) => item.id === replyId);
    let stamped = false;
    if (cancelled && !(reply && hasText(reply))) {
      const target = [...turnItems].reverse().find((item) => item.type === 'text' && item.role === 'assistant' && hasText(item)) ?? turnItems[turnItems.length - 1];
      if (target) {
        updateThreadFeedItem(context.threadId, target.id, (item) => ({ ...item, metadata: { ...metaOf(item), ...metadata } }));
        // A pending reply with no text would keep the block live: it is settled too.
        if (reply && reply.id !== target.id) updateThreadFeedItem(context.threadId, reply.id, (item) => ({ ...item, metadata: { ...metaOf(item), ...metadata } }));
        stamped = true;
      }
    }
    if (!stamped) {
      const item: FeedItem = { id: replyId, type: 'text', role: 'assistant', metadata };
      if (!(reply && hasText(reply)) && assistantText.trim()) item.content = assistantText;
      if (reply?.createdAt) item.createdAt = reply.createdAt;
      else if (!reply) item.createdAt = new Date().toISOString();
      upsertThreadFeedItem(context.threadId, item, { turnId: context.turnId });
    }
    // A round that only called tools left its pending reply empty: with the turn over it streams no more, as
    // the turn's reply does not (a live-looking item would keep the chat's earlier turns in the page).
    for (const item of turnItems) {
      const meta = metaOf(item);
      if (item.id === replyId || item.type !== 'text' || item.role !== 'assistant' || hasText(item)) continue;
      if (meta.pending !== true && meta.streaming !== true) continue;
      updateThreadFeedItem(context.threadId, item.id, (current) => ({ ...current, metadata: { ...metaOf(current), pending: false, streaming: false } }));
    }
    return {
      ok: true,
      status: failed ? 'failed' : cancelled ? 'cancelled' : 'turn_complete',
      jobId: context.jobId,
      threadId: context.threadId,
      turnId: context.turnId,
      assistantText,
      error: failed ? shownError : cancelled ? text(seal.error) || stopReason || 'Stopped by you.' : null,
      turnReceipt: receipt,
    };
  } finally {
    if (context.turnId) {
      closeTurn(context.threadId, context.turnId);
      releasePreOpenedOfTurn(context.turnId);
    }
    else clearLiveSlots(context.threadId);
    if (key) {
      sealingHostTurns.delete(key);
      noteSealed(key);
    }
  }
}

/**
 * What a preparation row is written from: a "prep_activity" notice as the core writes it (research,
 * scaffolds, a check running), or a verification receipt of a sealed turn with the ids of its seal.
 */
export type PrepStepSource =
  | { readonly activity: PrepActivity }
  | { readonly receipt: VerificationReceipt; readonly threadId: string; readonly jobId: string };

/** The preparation rows a notice writes (build and render checks, research, scaffolds). */
export type PrepStepWriter = (source: PrepStepSource) => void;
let prepSteps: PrepStepWriter = () => {};
export function setPrepStepWriter(writer: PrepStepWriter | null): void {
  prepSteps = writer ?? (() => {});
}

/** Where the Roduzazed notices of a job go ("release", "begin_prep"), with the window label the notice names. */
export type RoduzazedNotifyHandler = (action: string, body: Record<string, unknown>, windowLabel: string) => void;
let roduzazedNotices: RoduzazedNotifyHandler = () => {};
export function setRoduzazedNotifyHandler(handler: RoduzazedNotifyHandler | null): void {
  roduzazedNotices = handler ?? (() => {});
}

/** Told the slot ("a" or "b") of each Roduzazed-driven turn that opens with a job id. */
export type RoduzazedSlotListener = (jobId: string, slot: 'a' | 'b') => void;
let slotListener: RoduzazedSlotListener = () => {};
export function setRoduzazedSlotListener(listener: RoduzazedSlotListener | null): void {
  slotListener = listener ?? (() => {});
}

export async function handleNotify(event: unknown): Promise<void> {
  if (!isObject(event)) return;
  const payload: KeysOf<HostTurnNotify> = event;
  const action = text(payload.action);
  const body = isObject(payload.body) ? payload.body : {};
  try {
    switch (action) {
      case 'host_turn_context': {
        const context = hostTurnContext(body);
        if (context.roduzazedDriven) yoloForRoduzazed(context.threadId);
        if (context.roduzazedDriven && context.jobId) slotListener(context.jobId, context.roduzazedSlot === 'b' ? 'b' : 'a');
        openHostTurn(body);
        return;
      }
      case 'project_host_feed':
        applyFeedRecord(body);
        return;
      case 'host_turn_gate_settled':
        settleChatRuns(text(body.threadId), text(body.turnId));
        return;
      case 'prep_activity': {
        const activity = readPrepActivity(body);
        if (activity) prepSteps({ activity });
        return;
      }
      case 'release':
      case 'begin_prep':
        roduzazedNotices(action, body, text(payload.windowLabel));
        return;
      case 'roduzazed_seated': {
        const seated = readSeatedNotice(body);
        if (seated) window.dispatchEvent(new CustomEvent('vantor:roduzazed-seated', { detail: seated }));
        return;
      }
      case 'seal_host_turn': {
        const seal = readHostTurnSeal(body);
        if (!seal) return;
        for (const receipt of seal.turnReceipt?.verificationReceipts ?? []) {
          prepSteps({ receipt, threadId: text(seal.threadId), jobId: text(seal.jobId) });
        }
        await sealHostTurn(seal).catch((error) => console.warn('[host-seal] sealHostTurn rejected:', error));
        return;
      }
      default:
        return;
    }
  } catch {
    // A bad notice changes nothing.
  }
}
