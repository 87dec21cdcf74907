// The timers the run view's state machines wait on. Defaults to the page's
// own timers, so tests with fake timers drive them as they drive the page.
export interface RunClock {
  setTimeout(run: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

export const pageClock: RunClock = {
  setTimeout: (run, ms) => globalThis.setTimeout(run, ms),
  clearTimeout: (handle) => globalThis.clearTimeout(handle as ReturnType<typeof setTimeout>),
};

/** One named timer that restarts only when its key changes. */
export class KeyedTimer {
  private key = '';
  private handle: unknown = null;

  constructor(private readonly clock: RunClock) {}

  /** Runs `fire` after `ms` unless a timer with the same key already waits; an empty key stops the timer. */
  arm(key: string, ms: number, fire: () => void): void {
    if (key === this.key && this.handle !== null) return;
    this.stop();
    if (!key) return;
    this.key = key;
    this.handle = this.clock.setTimeout(() => {
      this.handle = null;
      this.key = '';
      fire();
    }, ms);
  }

  stop(): void {
    if (this.handle !== null) this.clock.clearTimeout(this.handle);
    this.handle = null;
    this.key = '';
  }
}
