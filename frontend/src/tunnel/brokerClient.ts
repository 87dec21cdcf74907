// The phone's one WebSocket to the broker's browser endpoint: hello, pings,
// commands with their answers and time-outs, cancellation, retries while the
// desktop's tunnel comes back, the desktop's events, and reconnects after a
// dropped connection.
import {
  cancelCommandFields,
  commandMessage,
  commandTimeoutMs,
  DISCONNECTED_RETRY_DELAYS_MS,
  helloMessage,
  isObject,
  isTunnelDisconnected,
  pingMessage,
  randomId,
  readBrokerMessage,
  reconnectDelayMs,
  stamp,
  tunnelStatusConnected,
  type ClientIdentity,
  type CommandContext,
  type CommandRequests,
  type CommandType,
  type JsonObject,
} from './brokerProtocol';
import { CommandError, PendingCommands, type CommandAnswer } from './pendingCommands';
import { brokerSocketUrl, tunnelStatusUrl } from './brokerAddress';

/** connecting: no answer from the broker yet; waiting: the broker is there, the desktop is not. */
export type ConnectionState = 'connecting' | 'connected' | 'waiting' | 'reconnecting' | 'closed';

export interface BrokerEvent {
  event: string;
  payload: unknown;
}

export interface CommandOptions {
  context?: CommandContext;
  signal?: AbortSignal;
  onOutput?: (piece: string) => void;
}

export interface BrokerClientOptions {
  /** The broker's HTTP origin ("http://host:port"). */
  brokerOrigin: string;
  identity: ClientIdentity;
}

const LOST = 'The connection to the broker was lost.';
const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

export class BrokerClient {
  private socket: WebSocket | null = null;
  private state: ConnectionState = 'closed';
  private stopped = true;
  private attempts = 0;
  private heartbeat: ReturnType<typeof setInterval> | null = null;
  private reconnectTimer: ReturnType<typeof setTimeout> | null = null;
  private readonly pending = new PendingCommands();
  private readonly stateListeners = new Set<(state: ConnectionState) => void>();
  private readonly eventListeners = new Set<(event: BrokerEvent) => void>();
  private openWaiters: (() => void)[] = [];

  constructor(private readonly options: BrokerClientOptions) {}

  get identity(): ClientIdentity {
    return this.options.identity;
  }

  get connectionState(): ConnectionState {
    return this.state;
  }

  onState(listener: (state: ConnectionState) => void): () => void {
    this.stateListeners.add(listener);
    return () => this.stateListeners.delete(listener);
  }

  onEvent(listener: (event: BrokerEvent) => void): () => void {
    this.eventListeners.add(listener);
    return () => this.eventListeners.delete(listener);
  }

  start(): void {
    if (!this.stopped) return;
    this.stopped = false;
    this.attempts = 0;
    this.open();
  }

  stop(): void {
    this.stopped = true;
    if (this.reconnectTimer !== null) clearTimeout(this.reconnectTimer);
    this.reconnectTimer = null;
    this.stopHeartbeat();
    const socket = this.socket;
    this.socket = null;
    socket?.close();
    this.pending.failAll(new CommandError(LOST));
    this.setState('closed');
  }

  /**
   * Sends one command and resolves with the desktop's answer; fails with the desktop's or the
   * broker's text, "Timed out after 60s", or an AbortError when `signal` aborts (the desktop is
   * told to cancel it).
   */
  async command<K extends CommandType>(type: K, fields: CommandRequests[K], options: CommandOptions = {}): Promise<CommandAnswer> {
    for (let retry = 0; ; retry += 1) {
      try {
        return await this.sendOnce(type, fields, options);
      } catch (error) {
        const message = error instanceof Error ? error.message : String(error);
        if (!(error instanceof CommandError) || !isTunnelDisconnected(message) || retry >= DISCONNECTED_RETRY_DELAYS_MS.length) throw error;
        await sleep(DISCONNECTED_RETRY_DELAYS_MS[retry]);
        if (!(await this.tunnelConnected())) throw error;
      }
    }
  }

  private async sendOnce<K extends CommandType>(type: K, fields: CommandRequests[K], options: CommandOptions): Promise<CommandAnswer> {
    const { signal } = options;
    if (signal?.aborted) throw abortError();
    const timeoutMs = commandTimeoutMs(type);
    const messageId = randomId();
    const answer = this.pending.add(messageId, timeoutMs, options.onOutput);
    const onAbort = () => {
      if (this.pending.fail(messageId, abortError())) void this.cancel(messageId);
    };
    signal?.addEventListener('abort', onAbort, { once: true });
    try {
      await this.whenOpen(answer);
      if (this.pending.has(messageId)) {
        try {
          this.send(commandMessage(this.identity, messageId, type, fields, options.context ?? {}, Date.now()));
        } catch (error) {
          this.pending.fail(messageId, error as Error);
        }
      }
      return await answer;
    } finally {
      signal?.removeEventListener('abort', onAbort);
    }
  }

  private async cancel(cancelMessageId: string): Promise<void> {
    await this.command('command_cancel', cancelCommandFields(cancelMessageId)).catch(() => undefined);
  }

  /** Whether the broker's status address says the desktop's tunnel is connected. */
  private async tunnelConnected(): Promise<boolean> {
    try {
      const response = await fetch(tunnelStatusUrl(this.options.brokerOrigin, this.identity.tunnelId), { cache: 'no-store' });
      if (!response.ok) return false;
      return tunnelStatusConnected(await response.json());
    } catch {
      return false;
    }
  }

  /** Resolves once the socket is open (or at once when it is); gives up when `settled` settles first. */
  private whenOpen(settled: Promise<unknown>): Promise<void> {
    if (this.socket?.readyState === WebSocket.OPEN) return Promise.resolve();
    return new Promise<void>((resolve) => {
      const wake = () => {
        this.openWaiters = this.openWaiters.filter((waiter) => waiter !== wake);
        resolve();
      };
      this.openWaiters.push(wake);
      settled.then(wake, wake);
    });
  }

  private send(message: JsonObject): void {
    const socket = this.socket;
    if (!socket || socket.readyState !== WebSocket.OPEN) throw new CommandError(LOST);
    socket.send(JSON.stringify(stamp(message, Date.now())));
  }

  private open(): void {
    if (this.stopped) return;
    this.setState(this.attempts === 0 ? 'connecting' : 'reconnecting');
    let socket: WebSocket;
    try {
      socket = new WebSocket(brokerSocketUrl(this.options.brokerOrigin));
    } catch {
      this.scheduleReconnect();
      return;
    }
    this.socket = socket;
    socket.onopen = () => {
      if (this.socket !== socket) return;
      socket.send(JSON.stringify(stamp(helloMessage(this.identity), Date.now())));
      for (const wake of this.openWaiters.splice(0)) wake();
    };
    socket.onmessage = (message) => {
      if (this.socket === socket && typeof message.data === 'string') this.receive(message.data);
    };
    socket.onclose = () => {
      if (this.socket !== socket) return;
      this.socket = null;
      this.stopHeartbeat();
      this.pending.failAll(new CommandError(LOST));
      this.scheduleReconnect();
    };
    socket.onerror = () => {
      // A close follows; it schedules the reconnect.
    };
  }

  private scheduleReconnect(): void {
    if (this.stopped) return;
    this.attempts += 1;
    this.setState('reconnecting');
    this.reconnectTimer = setTimeout(() => {
      this.reconnectTimer = null;
      this.open();
    }, reconnectDelayMs(this.attempts));
  }

  private receive(raw: string): void {
    const message = readBrokerMessage(raw);
    if (!message) return;
    switch (message.kind) {
      case 'hello_ack':
        this.attempts = 0;
        this.setState(message.connected ? 'connected' : 'waiting');
        this.startHeartbeat(message.heartbeatMs);
        return;
      case 'response':
        this.pending.answer(message.messageId, message.payloadType, message.text, message.extra);
        return;
      case 'error':
        if (message.messageId) this.pending.fail(message.messageId, new CommandError(message.message));
        return;
      case 'event':
        this.noteEvent(message.event, message.payload);
        for (const listener of [...this.eventListeners]) listener({ event: message.event, payload: message.payload });
        return;
      default:
        return;
    }
  }

  /** Events that tell whether the desktop is there. */
  private noteEvent(event: string, payload: unknown): void {
    if (this.state !== 'connected' && this.state !== 'waiting') return;
    if (event === 'tunnel_status') this.setState(tunnelStatusConnected(payload) ? 'connected' : 'waiting');
    else if (event === 'presence' && isObject(payload) && payload.online !== false) this.setState('connected');
  }

  private startHeartbeat(intervalMs: number): void {
    this.stopHeartbeat();
    this.heartbeat = setInterval(() => {
      try {
        this.send(pingMessage(this.identity.tunnelId));
      } catch {
        // The close handler reconnects.
      }
    }, intervalMs);
  }

  private stopHeartbeat(): void {
    if (this.heartbeat !== null) clearInterval(this.heartbeat);
    this.heartbeat = null;
  }

  private setState(state: ConnectionState): void {
    if (this.state === state) return;
    this.state = state;
    for (const listener of [...this.stateListeners]) listener(state);
  }
}

function abortError(): Error {
  const error = new Error('The command was cancelled.');
  error.name = 'AbortError';
  return error;
}
