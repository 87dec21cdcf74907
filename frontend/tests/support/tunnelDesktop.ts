// A Remote Control tunnel for page tests: the real test broker program on
// 127.0.0.1, and a desktop end on its "/v1/tunnel/cli" socket that speaks
// the desktop's side of the protocol (hello, presence, responses by client
// and message id) over folders held in memory. It uses the page's WebSocket.
import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { afterAll, afterEach, beforeAll } from 'vitest';

import { defaultWorkspaceState } from '../../src/workspace/defaults';
import { workspaceActionsOn } from './workspaceActionsOn';

export function brokerBinary(): string {
  const given = process.env.QUORVEX_TEST_BROKER;
  if (given) return given;
  const built = path.resolve(__dirname, '../../../build/quorvex-test-broker');
  if (!existsSync(built)) throw new Error(`The test broker is not built: ${built} (or set QUORVEX_TEST_BROKER)`);
  return built;
}

export interface RunningBroker {
  origin: string;
  port: number;
  stop(): Promise<void>;
}

export async function startBroker(): Promise<RunningBroker> {
  const child: ChildProcess = spawn(brokerBinary(), ['--heartbeat-ms', '5000'], { stdio: ['pipe', 'pipe', 'inherit'] });
  const port = await new Promise<number>((resolve, reject) => {
    const lines = createInterface({ input: child.stdout! });
    lines.on('line', (line) => {
      const match = /^listening (\d+)$/.exec(line.trim());
      if (match) resolve(Number(match[1]));
    });
    child.once('exit', (code) => reject(new Error(`test broker exited with ${code}`)));
    child.once('error', reject);
  });
  return {
    origin: `http://127.0.0.1:${port}`,
    port,
    stop: () =>
      new Promise<void>((resolve) => {
        if (child.exitCode !== null) return resolve();
        child.once('exit', () => resolve());
        child.stdin?.end();
      }),
  };
}

/** The test broker a whole file's cases share, and what each case opened, closed after it. */
export interface FileBroker {
  readonly broker: RunningBroker;
  /** A tunnel id of its own for each desktop a case makes. */
  tunnelId(prefix: string): string;
  /** Runs after the case, the last added first. */
  afterCase(...cleanups: (() => Promise<void> | void)[]): void;
  /** Connects the desktop, registers its projects and links a page's workspace to it through the broker. */
  linkedPage(desktop: TunnelDesktop, projects: Project[]): Promise<ReturnType<typeof workspaceActionsOn>>;
}

/** Starts the broker before the file's first case and stops it after its last; `reset` runs after each case's clean-ups. */
export function brokerPerFile(reset?: () => void): FileBroker {
  let running: RunningBroker | null = null;
  let tunnels = 0;
  const cleanups: (() => Promise<void> | void)[] = [];
  beforeAll(async () => {
    running = await startBroker();
  });
  afterAll(async () => {
    await running?.stop();
  });
  afterEach(async () => {
    for (const cleanup of cleanups.splice(0).reverse()) await cleanup();
    reset?.();
  });
  return {
    get broker() {
      if (!running) throw new Error('the test broker runs only inside the cases');
      return running;
    },
    tunnelId: (prefix) => `${prefix}-${process.pid}-${(tunnels += 1)}`,
    afterCase: (...added) => void cleanups.push(...added),
    async linkedPage(desktop, projects) {
      await desktop.connect();
      await desktop.register(projects);
      const harness = workspaceActionsOn(defaultWorkspaceState());
      cleanups.push(() => desktop.close(), () => harness.actions.leaveLocalTunnel());
      harness.actions.requestLocalTunnelConnection(desktop.tunnelId, { brokerOrigin: this.broker.origin });
      await new Promise<void>((resolve, reject) => {
        const check = () => {
          const status = harness.state().linkStatus;
          if (status === 'connected') resolve();
          else if (status === 'error') reject(new Error(harness.state().tunnelConnectionError ?? 'error'));
        };
        harness.ctx.subscribe(check);
        check();
      });
      return harness;
    },
  };
}

export type Payload = Record<string, unknown>;
export interface Answer {
  type: 'done' | 'error' | 'output';
  text: string;
  extra?: unknown;
}
export type CommandHandler = (payload: Payload) => Answer | Promise<Answer> | Answer[];

export interface Project {
  chatId: string;
  name: string;
  path: string;
  windowLabel: string;
  active?: boolean;
}

/** The desktop end of a tunnel: answers each command with its handler ("Unknown command type: " for none). */
export class TunnelDesktop {
  readonly commands: Payload[] = [];
  private socket: WebSocket | null = null;
  private readonly handlers = new Map<string, CommandHandler>();

  constructor(
    private readonly broker: RunningBroker,
    readonly tunnelId: string,
  ) {}

  on(type: string, handler: CommandHandler): this {
    this.handlers.set(type, handler);
    return this;
  }

  async connect(): Promise<void> {
    const socket = new WebSocket(`ws://127.0.0.1:${this.broker.port}/v1/tunnel/cli`);
    this.socket = socket;
    await new Promise<void>((resolve, reject) => {
      socket.onopen = () => resolve();
      socket.onerror = () => reject(new Error('The desktop end could not reach the test broker.'));
    });
    const acked = new Promise<void>((resolve) => {
      socket.onmessage = (event: MessageEvent) => {
        const message = JSON.parse(String(event.data)) as Payload;
        if (message.type === 'hello_ack') resolve();
        if (message.type === 'command') void this.answer(message);
      };
    });
    this.send({ type: 'hello', role: 'cli', tunnelId: this.tunnelId, protocolVersion: 1, deviceName: 'Test desktop', capabilities: { files: true, terminal: true, env: false } });
    await acked;
  }

  /** Keeps the desktop's presence in the broker's registry, as the desktop registers it. */
  async register(projects: Project[]): Promise<void> {
    const body = { tunnelId: this.tunnelId, displayName: 'Test desktop', online: true, projects: projects.map((project) => ({ ...project, id: project.chatId, kind: 'desk' })) };
    const response = await fetch(`${this.broker.origin}/api/remote/register-tunnel`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) });
    if (!response.ok) throw new Error(`register-tunnel answered ${response.status}`);
  }

  presence(projects: Project[]): void {
    this.send({ type: 'presence', event: 'presence', tunnelId: this.tunnelId, payload: { online: true, linkStatus: 'desktop', projects, recents: [] } });
  }

  event(name: string, payload: unknown): void {
    this.send({ type: 'event', event: name, tunnelId: this.tunnelId, payload });
  }

  close(): Promise<void> {
    const socket = this.socket;
    this.socket = null;
    if (!socket || socket.readyState === WebSocket.CLOSED) return Promise.resolve();
    return new Promise((resolve) => {
      socket.onclose = () => resolve();
      socket.close();
    });
  }

  private send(message: Payload): void {
    this.socket?.send(JSON.stringify({ ...message, v: 1, createdAt: Date.now() }));
  }

  private async answer(message: Payload): Promise<void> {
    const payload = (message.payload ?? {}) as Payload;
    this.commands.push(payload);
    const handler = this.handlers.get(String(payload.type));
    let answers: Answer[];
    try {
      const given = handler ? await handler(payload) : { type: 'error' as const, text: `Unknown command type: ${String(payload.type)}` };
      answers = Array.isArray(given) ? given : [given];
    } catch (error) {
      answers = [{ type: 'error', text: error instanceof Error ? error.message : String(error) }];
    }
    for (const answer of answers) {
      this.send({ type: 'response', tunnelId: this.tunnelId, clientId: message.client_id ?? null, messageId: message.message_id, payload: { extra: null, ...answer } });
    }
  }
}

/** Folders in memory as the desktop lists them: "dir: " and "file: " lines, sorted. */
export function listingOf(files: Record<string, string>, folder: string): string {
  const prefix = folder === '/' ? '/' : `${folder.replace(/\/+$/, '')}/`;
  const lines = new Set<string>();
  for (const file of Object.keys(files)) {
    if (!file.startsWith(prefix)) continue;
    const rest = file.slice(prefix.length);
    const slash = rest.indexOf('/');
    lines.add(slash < 0 ? `file: ${rest}` : `dir: ${rest.slice(0, slash)}`);
  }
  return [...lines].sort().join('\n');
}

/** A folder in memory as the desktop answers "list_files": every file, and beside them every folder. */
export function treeAnswerOf(files: Record<string, string>): { type: 'done'; text: string; extra: Payload } {
  const folders = new Set<string>();
  for (const file of Object.keys(files)) {
    const parts = file.split('/').filter(Boolean);
    for (let i = 1; i < parts.length; i += 1) folders.add(`/${parts.slice(0, i).join('/')}`);
  }
  const listed = Object.keys(files).map((path) => ({ path, type: 'file' }));
  return { type: 'done', text: JSON.stringify(listed), extra: { files: listed, folders: [...folders].map((path) => ({ path, type: 'directory' })) } };
}
