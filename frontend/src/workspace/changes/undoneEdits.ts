// The agent's edits the user has undone in this window, by the turn that made
// them and the file, so that the chat's edit cards can say so.
type Listener = () => void;

const undone = new Set<string>();
const listeners = new Set<Listener>();
let version = 0;

const keyOf = (turnId: string, path: string) => `${turnId}\u0000${path}`;

/** Notes that the change the turn made to the path was undone. */
export function noteUndoneEdit(turnId: string, path: string): void {
  const turn = turnId.trim();
  const file = path.trim();
  if (!turn || !file || undone.has(keyOf(turn, file))) return;
  undone.add(keyOf(turn, file));
  version += 1;
  for (const listener of Array.from(listeners)) listener();
}

export function isEditUndone(turnId: string, path: string): boolean {
  return undone.has(keyOf(turnId.trim(), path.trim()));
}

export function subscribeUndoneEdits(listener: Listener): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

/** Changes whenever an edit is noted undone (for `useSyncExternalStore`). */
export const undoneEditsVersion = () => version;

export function resetUndoneEditsForTests(): void {
  undone.clear();
  version = 0;
}
