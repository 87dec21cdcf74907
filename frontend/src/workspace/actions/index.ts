// The actions object of `WorkspaceProvider`: every group of actions, built
// once from the provider's context. A new group (file actions, tabs, the
// change record) goes in its own module here and is spread in below.
import type { WorkspaceActionContext } from './context';
import { createOpenActions } from './openActions';
import { createPolicyActions } from './policyActions';
import { createThemeActions } from './themeActions';

export function createWorkspaceActions(ctx: WorkspaceActionContext) {
  return {
    setWorkspaceState: ctx.setState,
    ...createOpenActions(ctx),
    ...createPolicyActions(ctx),
    ...createThemeActions(ctx),
  };
}

export type WorkspaceActions = ReturnType<typeof createWorkspaceActions>;
export type { WorkspaceActionContext } from './context';
