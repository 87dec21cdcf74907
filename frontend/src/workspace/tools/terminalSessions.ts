// The live terminal sessions the window knows of, kept from the core's
// boundary and completion events. Records are replaced, never changed.
import { useCallback, useSyncExternalStore } from 'react';

import type { EventHandler, Unlisten } from '../../core/bridge';
import { readTerminalEvent, type TerminalSessionFacts } from './terminalReceipt';

export interface TerminalSessionRecord extends TerminalSessionFacts {
  stdout: string;
}

/** An update of a record; a missing field keeps what the record had. */
export type SessionUpdate = Partial<TerminalSessionRecord>;

function uniqueUrls(urls: unknown): string[] | undefined {
  if (!Array.isArray(urls)) return undefined;
  return Array.from(new Set(urls.filter((url): url is string => typeof url === 'string')));
}

function sameRecord(a: TerminalSessionRecord, b: TerminalSessionRecord): boolean {
  return (
    a.status === b.status &&
    a.command === b.command &&
    a.ownerMode === b.ownerMode &&
    a.inputPrompt === b.inputPrompt &&
    a.summary === b.summary &&
    a.stdout === b.stdout &&
    a.detectedUrls.length === b.detectedUrls.length &&
    a.detectedUrls.every((url, i) => url === b.detectedUrls[i])
  );
}

/** The states in which a session's card is drawn, its output, prompt and addresses read from its record. */
const DRAWN_STATUSES: ReadonlySet<string> = new Set(['running', 'ready_background', 'blocked_for_input', 'detached']);
/** Ended sessions kept whole, the newest first; older ones keep what tells their cards that they ended. */
const ENDED_KEPT_WHOLE = 16;

/** An ended session's record without the output, prompt and addresses that only a live session's card reads. */
function endedRecord(record: TerminalSessionRecord): TerminalSessionRecord {
  if (!record.stdout && !record.summary && !record.inputPrompt && record.detectedUrls.length === 0) return record;
  return { ...record, detectedUrls: [], inputPrompt: '', summary: '', stdout: '' };
}

export class TerminalSessionStore {
  private records = new Map<string, TerminalSessionRecord>();
  /** The ended sessions whose records are still whole, oldest first. */
  private endedWhole: string[] = [];
  /** The whole-store snapshot, built when read after a change; a card reads its own session instead. */
  private published: ReadonlyMap<string, TerminalSessionRecord> = new Map();
  private publishedStale = false;
  private listeners = new Set<() => void>();
  /** Listeners of one session each: an update tells only the readers of the sessions it changed. */
  private sessionListeners = new Map<string, Set<() => void>>();
  /** The sessions changed since the last notification. */
  private changed = new Set<string>();
  private scheduled = false;
  private listening: Promise<void> | null = null;

  read(): ReadonlyMap<string, TerminalSessionRecord> {
    if (this.publishedStale) {
      this.publishedStale = false;
      this.published = new Map(this.records);
    }
    return this.published;
  }

  /** One session's record, the same object until an update changes it. */
  session(sessionId: string): TerminalSessionRecord | undefined {
    return this.records.get(sessionId);
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /** Hears the changes of one session only. */
  subscribeSession(sessionId: string, listener: () => void): () => void {
    let set = this.sessionListeners.get(sessionId);
    if (!set) this.sessionListeners.set(sessionId, (set = new Set()));
    set.add(listener);
    return () => {
      set.delete(listener);
      if (set.size === 0 && this.sessionListeners.get(sessionId) === set) this.sessionListeners.delete(sessionId);
    };
  }

  /** Applies one update; a missing field keeps the previous record's value. True when something changed. */
  update(update: SessionUpdate): boolean {
    const sessionId = update.sessionId?.trim();
    const status = update.status?.trim();
    if (!sessionId || !status) return false;
    const previous = this.records.get(sessionId);
    const next: TerminalSessionRecord = {
      sessionId,
      status,
      command: update.command ?? previous?.command ?? '',
      ownerMode: update.ownerMode ?? previous?.ownerMode ?? '',
      detectedUrls: uniqueUrls(update.detectedUrls) ?? previous?.detectedUrls ?? [],
      inputPrompt: update.inputPrompt ?? previous?.inputPrompt ?? '',
      summary: update.summary ?? previous?.summary ?? '',
      stdout: update.stdout ?? previous?.stdout ?? '',
    };
    if (previous && sameRecord(previous, next)) return false;
    this.records.set(sessionId, next);
    this.changed.add(sessionId);
    this.keepEndedWhole(sessionId, !DRAWN_STATUSES.has(status));
    this.schedule();
    return true;
  }

  /**
   * A window runs many commands over a long chat: the newest ended sessions stay whole, older ones keep their
   * state and command only (their cards are drawn no more), so the store holds no output of every run.
   */
  private keepEndedWhole(sessionId: string, ended: boolean): void {
    const at = this.endedWhole.indexOf(sessionId);
    if (at >= 0) this.endedWhole.splice(at, 1);
    if (!ended) return;
    this.endedWhole.push(sessionId);
    while (this.endedWhole.length > ENDED_KEPT_WHOLE) {
      const oldest = this.endedWhole.shift()!;
      const record = this.records.get(oldest);
      if (!record) continue;
      const trimmed = endedRecord(record);
      if (trimmed === record) continue;
      this.records.set(oldest, trimmed);
      this.changed.add(oldest);
    }
  }

  seed(sessions: { sessionId: string; status: string; command?: string }[]): void {
    for (const session of sessions) this.update(session);
  }

  /** From a terminal tool observation. */
  recordObservation(observation: Record<string, unknown>, base: SessionUpdate = {}): void {
    const text = (value: unknown) => (typeof value === 'string' ? value : undefined);
    this.update({
      ...base,
      sessionId: text(observation.terminalSessionId) ?? text(observation.sessionId) ?? base.sessionId,
      status: text(observation.terminalStatus) ?? base.status,
      detectedUrls: uniqueUrls(observation.detectedUrls),
      inputPrompt: text(observation.inputPrompt),
      summary: text(observation.summary),
      stdout: text(observation.stdout) ?? text(observation.recentOutput),
    });
  }

  /** From a `vantor://terminal-boundary` or `vantor://terminal-completion` payload. */
  applyEventPayload(payload: unknown): void {
    const heard = readTerminalEvent(payload);
    if (!heard) return;
    const { boundary } = heard;
    this.update({
      sessionId: heard.sessionId,
      status: boundary.status,
      command: boundary.command,
      detectedUrls: [...boundary.detectedUrls],
      stdout: boundary.recentOutput,
    });
  }

  /** Starts hearing the core's terminal events, once per page. */
  /** Hears the terminal events from now on; settles once both listeners are registered (or their registration failed). */
  startListening(listen: (event: string, handler: EventHandler) => Promise<Unlisten>): Promise<void> {
    if (this.listening) return this.listening;
    const handler: EventHandler = (event) => this.applyEventPayload(event.payload);
    this.listening = Promise.all([listen('vantor://terminal-boundary', handler), listen('vantor://terminal-completion', handler)]).then(
      () => {},
      (error) => {
        this.listening = null;
        console.warn('[terminal-session-store] listen failed:', error);
      },
    );
    return this.listening;
  }

  private schedule(): void {
    if (this.scheduled) return;
    this.scheduled = true;
    queueMicrotask(() => {
      this.scheduled = false;
      this.publishedStale = true;
      const changed = Array.from(this.changed);
      this.changed.clear();
      for (const sessionId of changed) {
        const set = this.sessionListeners.get(sessionId);
        if (set) for (const listener of Array.from(set)) listener();
      }
      for (const listener of Array.from(this.listeners)) listener();
    });
  }
}

export const terminalSessions = new TerminalSessionStore();

export function useTerminalSessions(): ReadonlyMap<string, TerminalSessionRecord> {
  return useSyncExternalStore(terminalSessions.subscribe, () => terminalSessions.read());
}

const NO_SESSION = (): undefined => undefined;
const NO_SUBSCRIPTION = () => () => {};

/** One session's record, re-read only when that session changes; no session for an empty id. */
export function useTerminalSession(sessionId: string): TerminalSessionRecord | undefined {
  const subscribe = useCallback((listener: () => void) => terminalSessions.subscribeSession(sessionId, listener), [sessionId]);
  return useSyncExternalStore(sessionId ? subscribe : NO_SUBSCRIPTION, sessionId ? () => terminalSessions.session(sessionId) : NO_SESSION);
}
