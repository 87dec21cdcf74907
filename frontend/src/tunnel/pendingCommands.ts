// The commands sent and not yet answered, by message id: output pieces go to
// their command as they come, "done", "pong" and "error" settle it, and a
// command that stays unanswered past its time-out fails.
import { timedOutText } from './brokerProtocol';

export interface CommandAnswer {
  text: string;
  extra: unknown;
}

/** A command the desktop or the broker refused; `message` is their text. */
export class CommandError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'CommandError';
  }
}

interface Pending {
  resolve(answer: CommandAnswer): void;
  reject(error: Error): void;
  onOutput?: (piece: string) => void;
  output: string;
  timer: ReturnType<typeof setTimeout> | null;
}

export class PendingCommands {
  private readonly pending = new Map<string, Pending>();

  /** Files a command; it fails with "Timed out after ‹s›s" unless answered within `timeoutMs` (null: never). */
  add(messageId: string, timeoutMs: number | null, onOutput?: (piece: string) => void): Promise<CommandAnswer> {
    return new Promise<CommandAnswer>((resolve, reject) => {
      const entry: Pending = { resolve, reject, onOutput, output: '', timer: null };
      if (timeoutMs !== null) entry.timer = setTimeout(() => this.fail(messageId, new CommandError(timedOutText(timeoutMs))), timeoutMs);
      this.pending.set(messageId, entry);
    });
  }

  has(messageId: string): boolean {
    return this.pending.has(messageId);
  }

  get size(): number {
    return this.pending.size;
  }

  /** One response payload for `messageId`; false when no command waits under that id. */
  answer(messageId: string, payloadType: string, body: string, extra: unknown): boolean {
    const entry = this.pending.get(messageId);
    if (!entry) return false;
    if (payloadType === 'output') {
      entry.output += body;
      entry.onOutput?.(body);
      return true;
    }
    this.take(messageId);
    if (payloadType === 'error') entry.reject(new CommandError(body || 'The desktop could not run the command.'));
    else if (payloadType === 'done' && !body && entry.output) entry.resolve({ text: entry.output, extra });
    else entry.resolve({ text: body, extra });
    return true;
  }

  fail(messageId: string, error: Error): boolean {
    const entry = this.take(messageId);
    if (!entry) return false;
    entry.reject(error);
    return true;
  }

  failAll(error: Error): void {
    for (const id of [...this.pending.keys()]) this.fail(id, error);
  }

  private take(messageId: string): Pending | undefined {
    const entry = this.pending.get(messageId);
    if (!entry) return undefined;
    this.pending.delete(messageId);
    if (entry.timer !== null) clearTimeout(entry.timer);
    return entry;
  }
}
