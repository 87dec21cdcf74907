// Writes the window or the agent made a moment ago: their disk echo is dropped.
export const ECHO_WINDOW_MS = 5000;

const written = new Map<string, number>();

export function markRecentWrite(path: string, now: number = Date.now()): void {
  for (const [entry, at] of written) {
    if (now - at >= ECHO_WINDOW_MS) written.delete(entry);
  }
  written.set(path, now);
}

export function isRecentWrite(path: string, now: number = Date.now()): boolean {
  const at = written.get(path);
  return at !== undefined && now - at < ECHO_WINDOW_MS;
}

export function clearRecentWrites(): void {
  written.clear();
}

declare global {
  interface Window {
    /** Paths an undo just wrote, with the time it wrote them (the undo action fills it). */
    __vantorUndoPaths?: Map<string, number> | Record<string, number>;
  }
}

/** True (and forgotten) when an undo wrote the path less than 5 s ago. */
export function takeUndoEcho(path: string, now: number = Date.now()): boolean {
  const undo = typeof window === 'undefined' ? undefined : window.__vantorUndoPaths;
  if (!undo) return false;
  const at = undo instanceof Map ? undo.get(path) : undo[path];
  if (typeof at !== 'number' || now - at >= ECHO_WINDOW_MS) return false;
  if (undo instanceof Map) undo.delete(path);
  else delete undo[path];
  return true;
}
