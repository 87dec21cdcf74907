// Whether a chat is busy: this window is sending into it, its lane is
// generating, or a request of its thread waits for the user.
import { isChatGenerating } from './generatingChats';

/** A request the window holds for the user (approvals and questions of running turns). */
export interface PendingGateRequest {
  kind: string;
  threadId: string;
}

type PendingSource = () => readonly PendingGateRequest[];

let pendingSource: PendingSource = () => [];

/** The approvals and questions view registers where its pending requests are read. */
export function setPendingGateSource(source: PendingSource | null): void {
  pendingSource = source ?? (() => []);
}

export function pendingGateRequests(): readonly PendingGateRequest[] {
  return pendingSource();
}

/** True when a pending request of that thread waits: an approval, or a question outside the Roduzazed set-up. */
export function hasWaitingRequest(chatId: string, pending: readonly PendingGateRequest[] = pendingSource()): boolean {
  return pending.some(
    (request) =>
      request.threadId === chatId &&
      (request.kind === 'approval' || (request.kind === 'question' && !request.threadId.startsWith('roduzazed-setup:'))),
  );
}

export function isChatBusy(chatId: string, options: { chromeSendingThreadId?: string | null } = {}): boolean {
  const id = chatId.trim();
  if (!id) return false;
  if (options.chromeSendingThreadId && options.chromeSendingThreadId === id) return true;
  return isChatGenerating(id) || hasWaitingRequest(id);
}
