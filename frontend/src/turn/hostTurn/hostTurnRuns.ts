// The listener's bookkeeping for the page's life: the gate wait each turn
// holds (so closing the turn releases it), the turns whose opening was
// painted, the seals running and done, and the jobs the core killed.
import { clearThreadActiveRun, threadActiveRun, threadFeedItem, upsertThreadFeedItem } from '../../feed/feedStore';
import { clearLiveSlots, getLiveSlot } from '../liveSlots';

/** The reply text still held in the chat's slot for the turn goes into its item before the slot is cleared. */
function keepStreamedText(chatId: string, turnId: string): void {
  const slot = getLiveSlot(chatId, 'assistant');
  if (!slot || slot.turnId !== turnId || !slot.content.trim()) return;
  const item = threadFeedItem(chatId, slot.id);
  if (item && typeof item.content === 'string' && item.content.trim()) return;
  upsertThreadFeedItem(chatId, { id: slot.id, type: 'text', role: 'assistant', content: slot.content }, { turnId });
}

/**
 * The reasoning held in the chat's slot for the turn becomes an item of the reply before the slot is
 * cleared, so the transcript keeps it (folded) after the reply.
 */
export function keepStreamedReasoning(chatId: string, turnId: string): void {
  const slot = getLiveSlot(chatId, 'reasoning');
  if (!slot || slot.turnId !== turnId || !slot.content.trim()) return;
  upsertThreadFeedItem(
    chatId,
    { id: slot.id, type: 'text', role: 'assistant', content: slot.content, metadata: { feedLane: 'durable', liveKind: 'reasoning', reasoning: true } },
    { turnId },
  );
}

interface GateWait {
  controller: AbortController;
  chatId: string;
  jobId: string;
}

export const humanGateAbortByTurn = new Map<string, GateWait>();
export const paintedOpenTurns = new Set<string>();
export const sealingHostTurns = new Set<string>();
/**
 * How many sealed turns the page remembers against a repeated seal. A seal is repeated while its turn closes
 * (the core's answer and a kill crossing it), never hundreds of turns later, so a long chat's window keeps the
 * newest seals only instead of one key per turn it ever ran.
 */
export const SEALS_REMEMBERED = 256;

/** The turns (or sessions) sealed in this window, the newest `SEALS_REMEMBERED`, oldest first. */
export const sealedHostTurns = new Set<string>();

/** Notes that the turn was sealed, forgetting the oldest seal past the bound. */
export function noteSealed(key: string): void {
  sealedHostTurns.delete(key);
  sealedHostTurns.add(key);
  while (sealedHostTurns.size > SEALS_REMEMBERED) sealedHostTurns.delete(sealedHostTurns.values().next().value as string);
}
/**
 * The Roduzazed jobs whose host turns the core killed in this window (a cancel or a pause), the newest
 * `KILLS_REMEMBERED`, oldest first. A paused job's running turn can still ask before it stops: such a
 * question or approval is answered as cancelled rather than shown, until the job is attached again.
 */
export const killedJobIds = new Set<string>();
/** How many killed jobs the page remembers: far more than a window runs at once, a bound for a long session. */
export const KILLS_REMEMBERED = 256;

/** Notes that the core killed the job's host turns, forgetting the oldest kill past the bound. */
export function noteKilledJob(jobId: string): void {
  killedJobIds.delete(jobId);
  killedJobIds.add(jobId);
  while (killedJobIds.size > KILLS_REMEMBERED) killedJobIds.delete(killedJobIds.values().next().value as string);
}

/** The job runs again in this window (a resume attaches it anew): its turns ask as any other. */
export const forgetKilledJob = (jobId: string): boolean => killedJobIds.delete(jobId.trim());

/** Whether a request of this job belongs to turns the core killed. */
export const isKilledJob = (jobId: string): boolean => Boolean(jobId) && killedJobIds.has(jobId);
/** The approvals opened early from painted edits, by face id, until the core asks or the turn ends. */
const preOpened = new Map<string, { controller: AbortController; turnId: string }>();

/** The signal of an approval opened from a painted edit: released when the paint is abandoned or the turn ends. */
export function preOpenSignal(turnId: string, faceId: string): AbortSignal {
  const held = preOpened.get(faceId);
  if (held) return held.controller.signal;
  const entry = { controller: new AbortController(), turnId };
  preOpened.set(faceId, entry);
  return entry.controller.signal;
}

export function releasePreOpened(faceIds: readonly string[]): void {
  for (const id of faceIds) {
    const entry = preOpened.get(id);
    if (!entry) continue;
    preOpened.delete(id);
    entry.controller.abort();
  }
}

/** The turn ended: approvals it only painted are released. */
export function releasePreOpenedOfTurn(turnId: string): void {
  releasePreOpened(Array.from(preOpened).filter(([, entry]) => !turnId || entry.turnId === turnId).map(([id]) => id));
}

/** Registers the turn's abort handle for a question or approval; the returned function removes it if it is still this one. */
export function holdGateWait(turnId: string, chatId: string, jobId: string): { signal: AbortSignal; release: () => void } {
  const wait: GateWait = { controller: new AbortController(), chatId, jobId };
  humanGateAbortByTurn.set(turnId, wait);
  return {
    signal: wait.controller.signal,
    release: () => {
      if (humanGateAbortByTurn.get(turnId) === wait) humanGateAbortByTurn.delete(turnId);
    },
  };
}

export const currentGateSignal = (turnId: string): AbortSignal | undefined => humanGateAbortByTurn.get(turnId)?.controller.signal;

/** Closing a turn: its gate wait aborted, its opening forgotten, its live slots cleared, the active run cleared if it is this turn. */
export function closeTurn(chatId: string, turnId: string): void {
  const wait = humanGateAbortByTurn.get(turnId);
  if (wait) {
    humanGateAbortByTurn.delete(turnId);
    wait.controller.abort();
  }
  paintedOpenTurns.delete(turnId);
  keepStreamedText(chatId, turnId);
  keepStreamedReasoning(chatId, turnId);
  clearLiveSlots(chatId, '', turnId);
  if (threadActiveRun(chatId).turnId === turnId) clearThreadActiveRun(chatId, turnId);
}

/** Settles the runs of a chat: its gate waits (only turn t when given) aborted and closed; without a turn, all its live slots cleared. */
export function settleChatRuns(chatId: string, turnId = ''): void {
  const chat = chatId.trim();
  const turn = turnId.trim();
  for (const [waitTurn, wait] of Array.from(humanGateAbortByTurn)) {
    if (wait.chatId !== chat || (turn && waitTurn !== turn)) continue;
    humanGateAbortByTurn.delete(waitTurn);
    wait.controller.abort();
    closeTurn(wait.chatId, waitTurn);
  }
  if (turn) closeTurn(chat, turn);
  else {
    // The reply text the user saw stream in stays, whichever turn it belongs to.
    const slot = getLiveSlot(chat, 'assistant');
    if (slot?.turnId) keepStreamedText(chat, slot.turnId);
    clearLiveSlots(chat);
  }
}

export function settleJobRuns(jobId: string): void {
  for (const [waitTurn, wait] of Array.from(humanGateAbortByTurn)) {
    if (wait.jobId !== jobId) continue;
    humanGateAbortByTurn.delete(waitTurn);
    wait.controller.abort();
    closeTurn(wait.chatId, waitTurn);
  }
}

export function resetHostTurnRunsForTests(): void {
  humanGateAbortByTurn.clear();
  paintedOpenTurns.clear();
  sealingHostTurns.clear();
  sealedHostTurns.clear();
  killedJobIds.clear();
  preOpened.clear();
}
