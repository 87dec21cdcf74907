// The workspace actions on a state of their own, as the store would hold it.
import { createWorkspaceActions } from '../../src/workspace/actions';
import { patchedState } from '../../src/workspace/store';
import type { WorkspaceState } from '../../src/workspace/types';

export function workspaceActionsOn(initial: WorkspaceState) {
  let state = initial;
  const listeners = new Set<() => void>();
  const change = (next: WorkspaceState) => {
    if (next === state) return;
    state = next;
    listeners.forEach((listener) => listener());
  };
  const ctx = {
    getState: () => state,
    setState: (update: Parameters<typeof patchedState>[1]) => change(patchedState(state, update)),
    replaceState: change,
    subscribe: (listener: () => void) => {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
  };
  return { actions: createWorkspaceActions(ctx), state: () => state, ctx };
}
