// The workspace actions on a state of their own, as the store would hold it.
import { createWorkspaceActions } from '../../src/workspace/actions';
import { patchedState } from '../../src/workspace/store';
import type { WorkspaceState } from '../../src/workspace/types';

export function workspaceActionsOn(initial: WorkspaceState) {
  let state = initial;
  const ctx = {
    getState: () => state,
    setState: (update: Parameters<typeof patchedState>[1]) => {
      state = patchedState(state, update);
    },
    replaceState: (next: WorkspaceState) => {
      state = next;
    },
  };
  return { actions: createWorkspaceActions(ctx), state: () => state, ctx };
}
