// The actions object of `WorkspaceProvider`: every group of actions, built
// once from the provider's context. A new group (file actions, tabs, the
// change record) goes in its own module here and is spread in below.
import { createBrowserFolderActions } from './browserFolderActions';
import { createChangeActions } from './changeActions';
import type { WorkspaceActionContext } from './context';
import { createFileActions } from './fileActions';
import { createGitHubActions } from './githubActions';
import { createOpenActions } from './openActions';
import { createPolicyActions } from './policyActions';
import { createTabActions } from './tabActions';
import { createThemeActions } from './themeActions';
import { createTunnelActions } from './tunnelActions';

export function createWorkspaceActions(ctx: WorkspaceActionContext) {
  const tunnel = createTunnelActions(ctx);
  const browser = createBrowserFolderActions(ctx, tunnel.detachLocalTunnel);
  const open = createOpenActions(ctx, browser, tunnel);
  return {
    setWorkspaceState: ctx.setState,
    ...browser,
    ...tunnel,
    ...createGitHubActions(ctx, browser),
    ...open,
    ...createPolicyActions(ctx),
    ...createTabActions(ctx, open),
    ...createFileActions(ctx, open),
    ...createChangeActions(ctx, open),
    ...createThemeActions(ctx),
  };
}

export type WorkspaceActions = ReturnType<typeof createWorkspaceActions>;
export type { WorkspaceActionContext } from './context';
