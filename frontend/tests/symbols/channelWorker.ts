// A stand-in for the browser's Worker object: a MessageChannel whose far end
// runs the parser worker's real message handling in this process. Answers
// for chosen files can be held back to make them arrive out of order.
import type { WorkerPort } from '../../src/symbols/workerClient';
import { nodeParseHost } from './nodeParser';

const answer = nodeParseHost();

export class ChannelWorker implements WorkerPort {
  onmessage: ((event: MessageEvent) => void) | null = null;
  onerror: ((event: ErrorEvent) => void) | null = null;
  /** The messages the far end has received. */
  readonly received: Record<string, unknown>[] = [];
  private readonly channel = new MessageChannel();
  private readonly held = new Set<string>();
  private readonly waiting: { filePath: string; send: () => void }[] = [];
  private heldArrived: (() => void) | null = null;

  constructor() {
    this.channel.port2.onmessage = (event: MessageEvent) => {
      const message = event.data as Record<string, unknown>;
      this.received.push(message);
      void answer(message).then((reply) => {
        const send = () => this.channel.port2.postMessage(reply);
        const filePath = String(message.filePath ?? '');
        if (!this.held.has(filePath)) return send();
        this.waiting.push({ filePath, send });
        this.heldArrived?.();
      });
    };
    this.channel.port1.onmessage = (event: MessageEvent) => this.onmessage?.(event);
  }

  postMessage(message: unknown): void {
    this.channel.port1.postMessage(message);
  }

  /** Answers for this path wait until `release`. */
  hold(filePath: string): void {
    this.held.add(filePath);
  }

  /** Resolves once `count` answers are being held. */
  heldAnswers(count: number): Promise<void> {
    return new Promise((resolve) => {
      const check = () => {
        if (this.waiting.length < count) return;
        this.heldArrived = null;
        resolve();
      };
      this.heldArrived = check;
      check();
    });
  }

  /** Sends the oldest (or the newest) held answer. */
  releaseOne(which: 'oldest' | 'newest' = 'oldest'): void {
    (which === 'oldest' ? this.waiting.shift() : this.waiting.pop())?.send();
  }

  /** What the browser does when the worker's script fails. */
  crash(message: string): void {
    this.onerror?.({ message } as ErrorEvent);
  }

  close(): void {
    this.channel.port1.close();
    this.channel.port2.close();
  }
}
