// Terminal receipts as the core hands them over, and the waiter that hears a
// session's boundary receipt.
import { invokeCore, listenGlobal } from '../../core/bridge';
import { readTerminalBoundaryEvent, readTerminalBoundaryReport, type TerminalBoundaryEvent, type TerminalBoundaryReport } from '../../core/pageRecords.generated';

export const RECEIPT_MISSING = 'Terminal session ended without a receipt.';
export const NO_SESSION_ID = 'Desktop terminal did not return a session id.';

/** What a terminal session reports of itself, in receipts and in the window's session list. */
export interface TerminalSessionFacts {
  sessionId: string;
  status: string;
  command: string;
  ownerMode: string;
  detectedUrls: string[];
  inputPrompt: string;
  summary: string;
}

/** A session's run result at a boundary, as the core writes it. */
export type TerminalBoundary = TerminalBoundaryReport['boundary'];

export interface TerminalReceipt {
  text: string;
  boundary: TerminalBoundary | null;
}

const hasBoundary = (value: unknown) => value !== null && typeof value === 'object' && 'boundary' in value;

/** Reads a receipt as the core answers it: the JSON text of a session's report (its text and boundary), or plain text. */
export function readTerminalReceipt(value: unknown): TerminalReceipt {
  if (typeof value !== 'string') return { text: '', boundary: null };
  const trimmed = value.trim();
  if (trimmed.startsWith('{')) {
    let parsed: unknown = null;
    try {
      parsed = JSON.parse(trimmed);
    } catch {
      // Plain text after all.
    }
    const report = hasBoundary(parsed) ? readTerminalBoundaryReport(parsed) : null;
    if (report) return { text: report.text, boundary: report.boundary };
  }
  return { text: value, boundary: null };
}

function isEmptyReceipt(receipt: TerminalReceipt): boolean {
  return !receipt.text && !receipt.boundary;
}

function abortError(signal: AbortSignal | undefined): unknown {
  if (signal?.reason !== undefined) return signal.reason;
  return new DOMException('Aborted', 'AbortError');
}

/** A session's boundary as a `vantor://terminal-boundary` or `vantor://terminal-completion` event tells it: the core's record of the event, or null for any other shape. */
export function readTerminalEvent(payload: unknown): { sessionId: string; receipt: TerminalReceipt; boundary: TerminalBoundaryEvent['boundary'] } | null {
  const event = readTerminalBoundaryEvent(payload);
  if (!event) return null;
  const { boundary } = event;
  return { sessionId: event.sessionId, receipt: { text: event.receipt, boundary }, boundary };
}

export interface ReceiptWaiter {
  setSessionId(id: string): void;
  wait(): Promise<TerminalReceipt>;
  cancel(): void;
}

/** A waiter made before the session id is known, so an early event is not lost. */
export function createReceiptWaiter(signal?: AbortSignal): ReceiptWaiter {
  let sessionId = '';
  let settled = false;
  let unlisten: (() => void) | null = null;
  let resolveFn: (receipt: TerminalReceipt) => void = () => {};
  let rejectFn: (reason: unknown) => void = () => {};
  const promise = new Promise<TerminalReceipt>((resolve, reject) => {
    resolveFn = resolve;
    rejectFn = reject;
  });
  promise.catch(() => {});
  const finish = () => {
    settled = true;
    unlisten?.();
    unlisten = null;
    signal?.removeEventListener('abort', onAbort);
  };
  const onAbort = () => {
    if (settled) return;
    finish();
    rejectFn(abortError(signal));
  };
  signal?.addEventListener('abort', onAbort);
  listenGlobal('vantor://terminal-boundary', (event) => {
    const heard = readTerminalEvent(event.payload);
    if (settled || !sessionId || !heard || heard.sessionId !== sessionId) return;
    const { receipt } = heard;
    finish();
    if (isEmptyReceipt(receipt)) rejectFn(new Error(RECEIPT_MISSING));
    else resolveFn(receipt);
  }).then(
    (stop) => {
      if (settled) stop();
      else unlisten = stop;
      if (signal?.aborted) onAbort();
    },
    (error) => {
      if (settled) return;
      finish();
      rejectFn(error);
    },
  );
  return {
    setSessionId: (id) => {
      sessionId = id;
    },
    wait: () => promise,
    cancel: () => {
      if (!settled) finish();
    },
  };
}

/** The core's own wait for a session's boundary receipt. */
export async function awaitBoundaryFromCore(sessionId: string, signal?: AbortSignal): Promise<TerminalReceipt> {
  if (!sessionId) throw new Error(NO_SESSION_ID);
  if (signal?.aborted) throw abortError(signal);
  const receipt = readTerminalReceipt(await invokeCore('vantor_await_terminal_boundary', { sessionId }));
  if (isEmptyReceipt(receipt)) throw new Error(RECEIPT_MISSING);
  return receipt;
}
