// The browser edition's local tunnel actions: connecting to a desktop's
// Remote Control tunnel, leaving it, and the commands the tunnel backend
// sends through it. One link (one broker client) for the page. The link's
// code is fetched on the first connection, so the desktop never loads it.
import type { CommandOptions } from '../../tunnel/brokerClient';
import type { CommandRequests, CommandType } from '../../tunnel/brokerProtocol';
import type { CommandAnswer } from '../../tunnel/pendingCommands';
import type { TunnelConnectOptions, TunnelLink } from '../tunnel/tunnelLink';
import { TUNNEL_NOT_CONNECTED } from '../tunnel/tunnelTexts';
import type { FileTreeNode } from '../types';
import type { WorkspaceActionContext } from './context';

export function createTunnelActions(ctx: WorkspaceActionContext) {
  let loaded: TunnelLink | null = null;
  let loading: Promise<TunnelLink> | null = null;
  // Counts the requests and leaves, so a connection asked for while the code
  // loads is dropped when a leave came after it.
  let wanted = 0;
  const link = (): Promise<TunnelLink> =>
    (loading ??= import('../tunnel/tunnelLink').then(
      (module) => (loaded = module.createTunnelLink(ctx)),
      (error: unknown) => {
        loading = null;
        throw error;
      },
    ));

  return {
    async requestLocalTunnelConnection(tunnelId: string, options: TunnelConnectOptions): Promise<void> {
      const mine = ++wanted;
      const ready = await link();
      if (mine === wanted) ready.requestLocalTunnelConnection(tunnelId, options);
    },
    leaveLocalTunnel(): void {
      wanted += 1;
      loaded?.leaveLocalTunnel();
    },
    /** Stops the link's client without touching the store (another mode was opened). */
    detachLocalTunnel(): void {
      wanted += 1;
      loaded?.detach();
    },
    localTunnelActive: (): boolean => loaded?.active() ?? false,
    refreshTunnelTree: (): Promise<FileTreeNode[]> => (loaded ? loaded.refreshTunnelTree() : Promise.resolve(ctx.getState().fileTree)),
    tunnelCommand: <K extends CommandType>(type: K, fields: CommandRequests[K], options: CommandOptions = {}): Promise<CommandAnswer> =>
      loaded ? loaded.command(type, fields, options) : Promise.reject(new Error(TUNNEL_NOT_CONNECTED)),
  };
}

export type TunnelActions = ReturnType<typeof createTunnelActions>;
