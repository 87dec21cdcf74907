// The frames the window's workspace sync coalesces its work into: work asked
// for runs once at the next frame, and none runs once the sync is stopped.
export interface SyncFrames {
  /** Runs `work` at the next frame while the sync is live. */
  frame(work: () => void): void;
  isLive(): boolean;
  /** Stops the sync: the frames asked for are cancelled. */
  stop(): void;
}

export function createSyncFrames(): SyncFrames {
  let live = true;
  const frames = new Set<number>();
  return {
    frame(work) {
      const id = requestAnimationFrame(() => {
        frames.delete(id);
        if (live) work();
      });
      frames.add(id);
    },
    isLive: () => live,
    stop() {
      live = false;
      frames.forEach((id) => cancelAnimationFrame(id));
    },
  };
}

export function text(value: unknown): string | undefined {
  return typeof value === 'string' ? value : undefined;
}

export function payloadObject(value: unknown): Record<string, unknown> {
  return value && typeof value === 'object' ? (value as Record<string, unknown>) : {};
}
