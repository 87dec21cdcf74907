// The page's side of the parser worker: numbered requests, each settled by the
// answer that carries its id, whatever order the answers come back in.
import type { WorkerAnswer } from './declarations';

/** What the client needs of a worker: the browser's Worker, or any port that speaks its messages. */
export interface WorkerPort {
  postMessage(message: unknown): void;
  onmessage: ((event: MessageEvent) => void) | null;
  onerror: ((event: ErrorEvent) => void) | null;
}

interface Pending {
  resolve(answer: Record<string, unknown>): void;
  reject(error: Error): void;
}

type Request = Record<string, unknown> & { type: string };

export class WorkerClient {
  private worker: WorkerPort | null = null;
  private nextId = 0;
  private readonly pending = new Map<number, Pending>();

  /** `createWorker` is called on the first request; the worker then lives as long as the client. */
  constructor(private readonly createWorker: () => WorkerPort) {}

  /** Sends a request and resolves with the answer's fields other than `id`, or rejects with its `error`. */
  request<T extends Record<string, unknown>>(message: Request): Promise<T> {
    const worker = this.ensureWorker();
    const id = this.nextId;
    this.nextId += 1;
    return new Promise<T>((resolve, reject) => {
      this.pending.set(id, { resolve: resolve as Pending['resolve'], reject });
      try {
        worker.postMessage({ ...message, id });
      } catch (error) {
        this.pending.delete(id);
        reject(error instanceof Error ? error : new Error(String(error)));
      }
    });
  }

  private ensureWorker(): WorkerPort {
    if (this.worker) return this.worker;
    const worker = this.createWorker();
    worker.onmessage = (event) => this.settle(event.data as WorkerAnswer);
    worker.onerror = (event) => {
      console.error('[IndexManager] Worker error:', event);
      const failed = Array.from(this.pending.values());
      this.pending.clear();
      const message = event && typeof event === 'object' && 'message' in event ? String((event as { message: unknown }).message) : '';
      for (const entry of failed) entry.reject(new Error(message || 'Symbol index worker failed'));
    };
    this.worker = worker;
    return worker;
  }

  private settle(answer: WorkerAnswer): void {
    if (!answer || typeof answer !== 'object') return;
    const entry = this.pending.get(answer.id);
    if (!entry) return;
    this.pending.delete(answer.id);
    const { id: _id, ...fields } = answer as WorkerAnswer & Record<string, unknown>;
    if ('error' in fields && typeof fields.error === 'string') entry.reject(new Error(fields.error));
    else entry.resolve(fields);
  }
}
