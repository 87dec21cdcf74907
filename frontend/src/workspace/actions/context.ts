// What every group of workspace actions is built from: the provider's
// current state (kept synchronously, so consecutive changes compose before
// the view renders) and the ways to change it.
import type { WorkspaceUpdate } from '../store';
import type { WorkspaceState } from '../types';

export interface WorkspaceActionContext {
  getState(): WorkspaceState;
  /** Lays a patch (or a function's patch) over the state; identical values notify nobody. */
  setState(update: WorkspaceUpdate): void;
  /** Replaces the whole state (the open sequence only). */
  replaceState(next: WorkspaceState): void;
  /** Calls `listener` after every change of the state; answers the function that stops it. */
  subscribe(listener: () => void): () => void;
}
