// The browser edition's local tunnel mode: one broker client to the
// desktop's Remote Control tunnel, the store's link fields through
// "connecting", "waiting", "connected" and "error", the desktop folder the
// link works in (the desktop's active open project, from its presence, named
// by its folder), and the tree the desktop shows of it. Leaving the mode
// stops the client and resets the link, index and tree fields.
import { BrokerClient, type CommandOptions, type ConnectionState } from '../../tunnel/brokerClient';
import { deviceListUrl } from '../../tunnel/brokerAddress';
import { isObject, newClientId, tabScope, text, type CommandRequests, type CommandType, type JsonObject } from '../../tunnel/brokerProtocol';
import { readPresence, type DesktopPresence, type DesktopProject } from '../../tunnel/desktopRecords';
import type { CommandAnswer } from '../../tunnel/pendingCommands';
import type { WorkspaceActionContext } from '../actions/context';
import { baseName, NO_WORKSPACE_NAME } from '../paths';
import type { FileTreeNode, WorkspacePatch } from '../types';
import { TUNNEL_NOT_CONNECTED } from './tunnelTexts';
import { tunnelHistoryFolder, tunnelHistoryName } from './tunnelHistoryFolder';
import { buildTunnelTree } from './tunnelTree';

export { TUNNEL_NOT_CONNECTED } from './tunnelTexts';
export const TUNNEL_REFRESH_FAILED = '[workspace] Tunnel file tree refresh failed; keeping current tree:';
export const TUNNEL_REFRESH_EMPTY = '[workspace] Tunnel file tree refresh returned empty; keeping current tree.';

export interface TunnelConnectOptions {
  /** The broker's HTTP origin ("http://host:port"). */
  brokerOrigin: string;
  /** Where the request came from (the page address, a menu). */
  source?: string;
  brokerSecret?: string;
}

/** The link, index, tree, tab and change fields with no tunnel: none of them outlives the folder it was of. */
export const LEFT_TUNNEL: WorkspacePatch = {
  openTabs: [],
  activeTabPath: null,
  changeMetaByPath: {},
  originalContentByPath: {},
  changeHistory: [],
  changedOnDiskPaths: {},
  linkStatus: 'disconnected',
  pendingTunnelId: null,
  pendingTunnelSource: null,
  tunnelConnectionError: null,
  tunnelHealth: null,
  remoteWorkspaceRootPath: null,
  remoteWindowLabel: null,
  remoteChatId: null,
  tunnelHistoryHandle: null,
  indexSource: null,
  indexStatus: 'idle',
  indexProgress: { current: 0, total: 0 },
  fileTree: [],
  largestFiles: [],
  rootFileCount: null,
  projectName: NO_WORKSPACE_NAME,
  syncStatus: 'idle',
};

const failure = (error: unknown) => (error instanceof Error ? error.message : String(error)) || 'Remote Control could not reach the desktop.';

function sessionStore(): Storage | null {
  return typeof window === 'undefined' ? null : window.sessionStorage;
}

/** The project a tunnel works in: the desktop's active one, else its first. */
export function chosenProject(presence: DesktopPresence | null): DesktopProject | null {
  const projects = presence?.projects.filter((project) => project.path) ?? [];
  return projects.find((project) => project.active) ?? projects[0] ?? null;
}

/** The desktop's presence as the broker's registry kept it, for a desktop that sent none since the page came. */
async function registeredPresence(origin: string, tunnelId: string): Promise<DesktopPresence | null> {
  try {
    const response = await fetch(deviceListUrl(origin), { cache: 'no-store' });
    const answer: unknown = response.ok ? await response.json() : null;
    const entries = isObject(answer) && Array.isArray(answer.tunnels) ? answer.tunnels : [];
    return readPresence(entries.find((entry) => isObject(entry) && text(entry.tunnelId) === tunnelId));
  } catch {
    return null;
  }
}

/** The store once the tunnel's project is attached: connected, in its folder, with its tree. */
function attachedState(project: DesktopProject, health: JsonObject, tree: FileTreeNode[]): WorkspacePatch {
  return {
    linkStatus: 'connected',
    tunnelConnectionError: null,
    tunnelHealth: { ...health, connected: true, checkedAt: Date.now() },
    remoteWorkspaceRootPath: project.path,
    remoteWindowLabel: project.windowLabel || null,
    remoteChatId: project.chatId || null,
    // The header names the folder; the presence's name is the chat's title.
    projectName: baseName(project.path) || NO_WORKSPACE_NAME,
    indexSource: 'cli',
    fileTree: tree,
    syncStatus: 'ready',
  };
}

/**
 * Follows a new tunnel client: the store's link status through the client's connection states, and the
 * desktop's presence (as it sends it, else as the broker's registry kept it) to the project attached once the
 * client is connected, each project once per connection. Returns the stop of both listeners.
 */
function followClient(
  ctx: WorkspaceActionContext,
  linked: BrokerClient,
  id: string,
  brokerOrigin: string,
  isCurrent: () => boolean,
  attachProject: (project: DesktopProject, health: JsonObject) => void,
): () => void {
  let presence: DesktopPresence | null = null;
  let attached: string | null = null;
  const tryAttach = () => {
    const project = chosenProject(presence);
    if (!project || linked.connectionState !== 'connected' || attached === project.path) return;
    attached = project.path;
    attachProject(project, { tunnelId: id, chatStatus: presence?.chatStatus ?? 'idle' });
  };
  const onState = (state: ConnectionState) => {
    if (!isCurrent()) return;
    if (state === 'connected') {
      if (!attached) ctx.setState({ linkStatus: 'waiting' });
      if (!presence) void registeredPresence(brokerOrigin, id).then((kept) => {
        if (!isCurrent() || presence) return;
        presence = kept;
        tryAttach();
      });
      tryAttach();
      return;
    }
    attached = null;
    if (state === 'waiting') ctx.setState({ linkStatus: 'waiting', tunnelHealth: { tunnelId: id, connected: false, checkedAt: Date.now() } });
    else if (state === 'connecting' || state === 'reconnecting') ctx.setState({ linkStatus: 'connecting' });
  };
  const stopState = linked.onState(onState);
  const stopEvents = linked.onEvent(({ event, payload }) => {
    if (!isCurrent() || event !== 'presence') return;
    const read = readPresence(payload);
    if (!read) return;
    presence = read;
    tryAttach();
  });
  return () => {
    stopState();
    stopEvents();
  };
}

export function createTunnelLink(ctx: WorkspaceActionContext) {
  let client: BrokerClient | null = null;
  let stopListening: (() => void) | null = null;
  let generation = 0;

  const current = (mine: number) => mine === generation && client !== null;

  const folderContext = () => {
    const state = ctx.getState();
    return {
      workspaceRootPath: state.remoteWorkspaceRootPath ?? undefined,
      windowLabel: state.remoteWindowLabel ?? undefined,
    };
  };

  /** A command to the desktop in the link's folder; fails when no tunnel is connected. */
  async function command<K extends CommandType>(type: K, fields: CommandRequests[K], options: CommandOptions = {}): Promise<CommandAnswer> {
    const state = ctx.getState();
    if (!client || state.linkStatus !== 'connected') throw new Error(TUNNEL_NOT_CONNECTED);
    return client.command(type, fields, { ...options, context: { ...folderContext(), ...options.context } });
  }

  const listTree = () => command('list_files', {}).then((answer) => answer.extra);

  async function attach(mine: number, project: DesktopProject, health: JsonObject): Promise<void> {
    const linked = client;
    if (!linked) return;
    const context = { workspaceRootPath: project.path, windowLabel: project.windowLabel || undefined };
    try {
      const tree = await buildTunnelTree(() => linked.command('list_files', {}, { context }).then((answer) => answer.extra));
      const tunnelId = text(health.tunnelId);
      const history = await tunnelHistoryFolder(tunnelId, project.path);
      if (!current(mine)) return;
      // The chats kept for this folder stay the same handle over a reconnect (the thread list follows it).
      const kept = ctx.getState();
      const same = kept.tunnelHistoryHandle && kept.remoteWorkspaceRootPath === project.path && history && tunnelHistoryName(tunnelId, project.path) === (kept.tunnelHistoryHandle as { name?: string }).name;
      ctx.setState({ ...attachedState(project, health, tree), tunnelHistoryHandle: same ? kept.tunnelHistoryHandle : history });
    } catch (error) {
      if (!current(mine)) return;
      ctx.setState({ linkStatus: 'error', tunnelConnectionError: failure(error), tunnelHealth: { ...health, connected: false, checkedAt: Date.now() } });
    }
  }

  function leave(): void {
    generation += 1;
    stopListening?.();
    stopListening = null;
    client?.stop();
    client = null;
  }

  return {
    command,

    /** Whether a tunnel link (being made or made) is what the store shows. */
    active: () => client !== null,

    /** Connects the page to a desktop's tunnel; the store follows the link's states from here. */
    requestLocalTunnelConnection(tunnelId: string, options: TunnelConnectOptions): void {
      const id = tunnelId.trim();
      leave();
      const mine = generation;
      if (!id) {
        ctx.setState({ ...LEFT_TUNNEL, linkStatus: 'error', tunnelConnectionError: 'A tunnel id is required.' });
        return;
      }
      ctx.setState({
        ...LEFT_TUNNEL,
        localRootHandle: null,
        opfsRootHandle: null,
        desktopWorkspace: null,
        linkStatus: 'connecting',
        pendingTunnelId: id,
        pendingTunnelSource: options.source ?? null,
      });
      const linked = new BrokerClient({
        brokerOrigin: options.brokerOrigin,
        identity: { tunnelId: id, clientId: newClientId(), tabScope: tabScope(sessionStore), brokerSecret: options.brokerSecret },
      });
      client = linked;
      stopListening = followClient(ctx, linked, id, options.brokerOrigin, () => current(mine), (project, health) => void attach(mine, project, health));
      linked.start();
    },

    /** Stops the client without touching the store: another mode has taken over. */
    detach: leave,

    /** Leaves the tunnel mode: the client stops and the link fields go back to "disconnected". */
    leaveLocalTunnel(): void {
      const had = client !== null || ctx.getState().linkStatus !== 'disconnected';
      leave();
      if (had) ctx.setState(LEFT_TUNNEL);
    },

    /** Rebuilds the tree from the desktop; a failed or empty reload keeps the tree already shown. */
    async refreshTunnelTree(): Promise<FileTreeNode[]> {
      const mine = generation;
      let tree: FileTreeNode[];
      try {
        tree = await buildTunnelTree(listTree);
      } catch (error) {
        console.warn(TUNNEL_REFRESH_FAILED, error);
        return ctx.getState().fileTree;
      }
      if (tree.length === 0) {
        console.warn(TUNNEL_REFRESH_EMPTY);
        return ctx.getState().fileTree;
      }
      if (current(mine)) ctx.setState({ fileTree: tree });
      return tree;
    },
  };
}

export type TunnelLink = ReturnType<typeof createTunnelLink>;
