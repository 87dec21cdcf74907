// The background terminal sessions the browser runtime keeps on a tunnel: at
// most two run at once for the page; starting another stops the oldest (its
// command is cancelled, and the desktop stops the session).
export const MAX_BACKGROUND_SESSIONS = 2;

export type BackgroundRun = (signal: AbortSignal, onOutput: (piece: string) => void) => Promise<unknown>;

interface Running {
  command: string;
  stop: AbortController;
}

export class BackgroundSessions {
  private readonly running: Running[] = [];

  get size(): number {
    return this.running.length;
  }

  commands(): string[] {
    return this.running.map((entry) => entry.command);
  }

  /** Starts `run` in the background; answers what the agent reads. */
  start(command: string, run: BackgroundRun): string {
    const stopped: string[] = [];
    while (this.running.length >= MAX_BACKGROUND_SESSIONS) {
      const oldest = this.running.shift() as Running;
      oldest.stop.abort();
      stopped.push(oldest.command);
    }
    const entry: Running = { command, stop: new AbortController() };
    this.running.push(entry);
    const finished = () => {
      const at = this.running.indexOf(entry);
      if (at >= 0) this.running.splice(at, 1);
    };
    run(entry.stop.signal, () => undefined).then(finished, finished);
    const lines = [`Started in the background: ${command}`];
    for (const old of stopped) lines.push(`Stopped the oldest background session to keep at most ${MAX_BACKGROUND_SESSIONS}: ${old}`);
    return lines.join('\n');
  }

  stopAll(): void {
    for (const entry of this.running.splice(0)) entry.stop.abort();
  }
}
