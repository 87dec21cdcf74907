// The browser edition's local tunnel link against the real test broker and a
// desktop end speaking the desktop's side of the protocol.
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';

import { defaultWorkspaceState } from '../../../src/workspace/defaults';
import { NO_WORKSPACE_NAME } from '../../../src/workspace/paths';
import { readTreeAnswer, treeOfPaths } from '../../../src/workspace/tunnel/tunnelTree';
import type { FileTreeNode, WorkspaceState } from '../../../src/workspace/types';
import { startBroker, treeAnswerOf, TunnelDesktop, type Project, type RunningBroker } from '../../support/tunnelDesktop';
import { workspaceActionsOn } from '../../support/workspaceActionsOn';

// The tree the desktop shows of its folder (its ignore rules already applied).
const FILES: Record<string, string> = {
  '/README.md': '# demo\n',
  '/src/main.ts': 'console.log(1);\n',
  '/src/lib/util.ts': 'export const a = 1;\n',
};
// The presence names each open chat by its title; the folder is the path's.
const PROJECT: Project = { chatId: 'chat-1', name: 'Fix the login page', path: '/home/user/demo', windowLabel: 'main', active: true };

let broker: RunningBroker;
let tunnelCount = 0;
const open: { desktop: TunnelDesktop; stop: () => void }[] = [];

beforeAll(async () => {
  broker = await startBroker();
});
afterAll(async () => {
  await broker.stop();
});
afterEach(async () => {
  for (const { desktop, stop } of open.splice(0)) {
    stop();
    await desktop.close();
  }
});

function untilState(read: () => WorkspaceState, subscribe: (listener: () => void) => () => void, test: (state: WorkspaceState) => boolean): Promise<WorkspaceState> {
  return new Promise((resolve) => {
    const check = () => {
      if (!test(read())) return false;
      stop();
      resolve(read());
      return true;
    };
    const stop = subscribe(() => void check());
    check();
  });
}

async function desktopWithFolder(files = FILES, options: { register?: boolean } = {}) {
  const desktop = new TunnelDesktop(broker, `tunnel-link-${process.pid}-${(tunnelCount += 1)}`);
  desktop.on('list_files', (payload) => {
    if (payload.workspaceRootPath !== PROJECT.path) return { type: 'error', text: 'Open a folder first.' };
    return treeAnswerOf(files);
  });
  await desktop.connect();
  if (options.register !== false) await desktop.register([PROJECT]);
  return desktop;
}

function linkOn(desktop: TunnelDesktop) {
  const harness = workspaceActionsOn(defaultWorkspaceState());
  const seen: string[] = [];
  const stopSeen = harness.ctx.subscribe(() => {
    const status = harness.state().linkStatus;
    if (seen.at(-1) !== status) seen.push(status);
  });
  open.push({
    desktop,
    stop: () => {
      stopSeen();
      harness.actions.leaveLocalTunnel();
    },
  });
  const until = (test: (state: WorkspaceState) => boolean) => untilState(harness.state, harness.ctx.subscribe, test);
  return { ...harness, seen, until };
}

const names = (nodes: FileTreeNode[] | null | undefined) => (nodes ?? []).map((node) => node.name);

describe('local tunnel connection', () => {
  it('goes from connecting to connected, names the desktop\'s folder and shows the tree the desktop shows of it', async () => {
    const desktop = await desktopWithFolder();
    const link = linkOn(desktop);
    await link.actions.requestLocalTunnelConnection(desktop.tunnelId, { brokerOrigin: broker.origin, source: 'url' });
    expect(link.state()).toMatchObject({ linkStatus: 'connecting', pendingTunnelId: desktop.tunnelId, pendingTunnelSource: 'url', tunnelConnectionError: null });

    const connected = await link.until((state) => state.linkStatus === 'connected' || state.linkStatus === 'error');
    expect(connected).toMatchObject({
      linkStatus: 'connected',
      projectName: 'demo',
      remoteWorkspaceRootPath: PROJECT.path,
      remoteWindowLabel: 'main',
      remoteChatId: 'chat-1',
      indexSource: 'cli',
      tunnelConnectionError: null,
    });
    expect(connected.tunnelHealth).toMatchObject({ connected: true, tunnelId: desktop.tunnelId });
    expect(link.seen[0]).toBe('connecting');
    expect(link.seen.at(-1)).toBe('connected');
    expect(names(connected.fileTree)).toEqual(['src', 'README.md']);
    const src = connected.fileTree.find((node) => node.name === 'src');
    expect(names(src?.children)).toEqual(['lib', 'main.ts']);
    expect(src?.children?.[0]).toMatchObject({ path: '/src/lib', children: [{ path: '/src/lib/util.ts', kind: 'file' }] });
    // One answer holds the whole tree.
    expect(desktop.commands.map((command) => command.type)).toEqual(['list_files']);
    for (const command of desktop.commands) expect(command).toMatchObject({ workspaceRootPath: PROJECT.path, windowLabel: 'main' });
  });

  it('waits while the desktop is not there, and connects when it comes', async () => {
    const desktop = new TunnelDesktop(broker, `tunnel-link-${process.pid}-${(tunnelCount += 1)}`);
    desktop.on('list_files', () => treeAnswerOf(FILES));
    const link = linkOn(desktop);
    link.actions.requestLocalTunnelConnection(desktop.tunnelId, { brokerOrigin: broker.origin });
    await link.until((state) => state.linkStatus === 'waiting');
    expect(link.state().pendingTunnelId).toBe(desktop.tunnelId);
    await desktop.connect();
    // A desktop that has not registered names its projects in its presence.
    desktop.presence([PROJECT]);
    const connected = await link.until((state) => state.linkStatus === 'connected');
    expect(names(connected.fileTree)).toContain('src');
  });

  it('shows the desktop\'s refusal as the link error', async () => {
    const desktop = await desktopWithFolder();
    desktop.on('list_files', () => ({ type: 'error', text: 'No folder is open in that window.' }));
    const link = linkOn(desktop);
    link.actions.requestLocalTunnelConnection(desktop.tunnelId, { brokerOrigin: broker.origin });
    const failed = await link.until((state) => state.linkStatus === 'error');
    expect(failed.tunnelConnectionError).toBe('No folder is open in that window.');
    expect(failed.fileTree).toEqual([]);
  });

  it('leaving the mode resets the link, index and tree fields and stops the client', async () => {
    const desktop = await desktopWithFolder();
    const link = linkOn(desktop);
    link.actions.requestLocalTunnelConnection(desktop.tunnelId, { brokerOrigin: broker.origin });
    await link.until((state) => state.linkStatus === 'connected');
    link.ctx.setState({ changeMetaByPath: { '/README.md': { status: 'modified', lastModifiedBy: 'bot', lastModifiedAt: 'now', rollbackable: true } } });
    link.actions.leaveLocalTunnel();
    const fresh = defaultWorkspaceState();
    const left = link.state();
    for (const key of ['linkStatus', 'pendingTunnelId', 'pendingTunnelSource', 'tunnelConnectionError', 'tunnelHealth', 'remoteWorkspaceRootPath', 'remoteWindowLabel', 'remoteChatId', 'indexSource', 'indexStatus', 'fileTree', 'openTabs', 'changeMetaByPath'] as const) {
      expect(left[key]).toEqual(fresh[key]);
    }
    expect(left.projectName).toBe(NO_WORKSPACE_NAME);
    expect(link.actions.localTunnelActive()).toBe(false);
    await expect(link.actions.tunnelCommand('read_files', { path: '/README.md' })).rejects.toThrow('Local tunnel is not connected.');
  });

  it('a leave that comes while the link\'s code loads drops the connection asked for before it', async () => {
    const desktop = await desktopWithFolder();
    const link = linkOn(desktop);
    const asked = link.actions.requestLocalTunnelConnection(desktop.tunnelId, { brokerOrigin: broker.origin });
    link.actions.leaveLocalTunnel();
    await asked;
    expect(link.actions.localTunnelActive()).toBe(false);
    expect(link.state().linkStatus).toBe('disconnected');
  });

  it('a reload keeps the tree shown when the desktop fails or answers an empty listing', async () => {
    const desktop = await desktopWithFolder();
    const link = linkOn(desktop);
    link.actions.requestLocalTunnelConnection(desktop.tunnelId, { brokerOrigin: broker.origin });
    const connected = await link.until((state) => state.linkStatus === 'connected');
    const warnings: unknown[][] = [];
    const warn = console.warn;
    console.warn = (...args: unknown[]) => void warnings.push(args);
    try {
      desktop.on('list_files', () => ({ type: 'error', text: 'gone' }));
      expect(await link.actions.refreshTree()).toEqual(connected.fileTree);
      desktop.on('list_files', () => ({ type: 'done', text: '[]', extra: { files: [], folders: [] } }));
      expect(await link.actions.refreshTree()).toEqual(connected.fileTree);
      desktop.on('list_files', () => treeAnswerOf({ '/only.txt': '' }));
      expect(names(await link.actions.refreshTree())).toEqual(['only.txt']);
    } finally {
      console.warn = warn;
    }
    expect(warnings.map((args) => args[0])).toEqual([
      '[workspace] Tunnel file tree refresh failed; keeping current tree:',
      '[workspace] Tunnel file tree refresh returned empty; keeping current tree.',
    ]);
    expect(names(link.state().fileTree)).toEqual(['only.txt']);
  });
});

describe('the desktop\'s tree answer', () => {
  it.each([
    [{ files: [{ path: '/a/b.txt' }, { path: '/c' }], folders: [{ path: '/a' }, { path: '/empty' }] }, ['a', 'empty', 'c']],
    [{ files: [{ path: '/z' }, { path: '/y/x' }, { path: '/a' }] }, ['y', 'a', 'z']],
    [{ files: [{ path: 'garbage' }, { path: '/' }, { path: '/../x' }, { path: '/a//b' }, { path: '/./c' }, 7, { path: '/ok' }], folders: [{ path: '/..' }] }, ['ok']],
    [null, []],
  ])('%j lists %j', (extra, expected) => {
    const { files, folders } = readTreeAnswer(extra);
    expect(treeOfPaths(files, folders ?? []).map((node) => node.name)).toEqual(expected);
  });
});
