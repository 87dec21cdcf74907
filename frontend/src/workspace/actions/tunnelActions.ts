// The browser edition's local tunnel actions: connecting to a desktop's
// Remote Control tunnel, leaving it, and the commands the tunnel backend
// sends through it. One link (one broker client) for the page.
import { createTunnelLink, type TunnelConnectOptions } from '../tunnel/tunnelLink';
import type { WorkspaceActionContext } from './context';

export function createTunnelActions(ctx: WorkspaceActionContext) {
  const link = createTunnelLink(ctx);
  return {
    requestLocalTunnelConnection: (tunnelId: string, options: TunnelConnectOptions) => link.requestLocalTunnelConnection(tunnelId, options),
    leaveLocalTunnel: () => link.leaveLocalTunnel(),
    /** Stops the link's client without touching the store (another mode was opened). */
    detachLocalTunnel: () => link.detach(),
    localTunnelActive: () => link.active(),
    refreshTunnelTree: () => link.refreshTunnelTree(),
    tunnelCommand: link.command,
  };
}

export type TunnelActions = ReturnType<typeof createTunnelActions>;
