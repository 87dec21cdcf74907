// The agent's tools over a desktop folder reached through the local tunnel,
// against the real test broker and a desktop end that keeps its files in
// memory and answers as the desktop's gateway does.
import { afterEach, describe, expect, it, vi } from 'vitest';

import { BackgroundSessions } from '../../../src/turn/browser/backgroundSessions';
import { tunnelAgentWorkspace, tunnelCredentialSender, TUNNEL_DESKTOP_AWAY, TUNNEL_SEARCH_MISSING } from '../../../src/turn/browser/tunnelWorkspace';
import {
  credentialRequestStore,
  requestCredential,
  resetCredentialRequestsForTests,
  saveCredentialRequest,
  setCredentialReplyHandler,
  setLocalTunnelSender,
  TUNNEL_SAVE_FAILED,
} from '../../../src/workspace/browser/credentialRequests';
import { defaultWorkspaceState } from '../../../src/workspace/defaults';
import { createTunnelTools } from '../../../src/workspace/tunnel/tunnelTools';
import { canRunInVantor, initWorkspaceTools, resetWorkspaceToolsForTests, TOOLS_NOT_INITIALISED, workspaceTools } from '../../../src/workspace/tools/workspaceTools';
import type { WorkspaceState } from '../../../src/workspace/types';
import type { TerminalBoundary } from '../../../src/workspace/tools/terminalReceipt';
import { coreBoundary } from '../../support/terminalBoundary';
import { brokerPerFile, listingOf, treeAnswerOf, TunnelDesktop, type Payload, type Project } from '../../support/tunnelDesktop';

const PROJECT: Project = { chatId: 'chat-9', name: 'tools', path: '/home/user/tools', windowLabel: 'main', active: true };

const file = brokerPerFile(() => resetCredentialRequestsForTests());

/** A terminal session's report as the desktop's core answers it: the JSON text of its text and whole boundary. */
function coreReport(text: string, fields: Partial<TerminalBoundary>): string {
  return JSON.stringify({ text, boundary: coreBoundary({ status: 'completed', cwd: '/', intent: 'terminal_command', ...fields }) });
}

/** A desktop folder in memory behind the gateway's file, listing and terminal commands. */
function folderDesktop(files: Record<string, string>): TunnelDesktop {
  const desktop = new TunnelDesktop(file.broker, file.tunnelId('tunnel-tools'));
  const pathOf = (payload: Payload) => `/${String(payload.path ?? '').replace(/^\/+/, '')}`;
  desktop
    .on('list_directories', (payload) => ({ type: 'done', text: listingOf(files, String(payload.path ?? '/')) }))
    .on('list_files', () => treeAnswerOf(files))
    .on('read_files', (payload) => {
      if (Array.isArray(payload.paths)) {
        const entries = payload.paths.map((path) => {
          const key = `/${String(path).replace(/^\/+/, '')}`;
          return key in files ? { path: key.slice(1), content: files[key] } : { path: key.slice(1), error: 'File not found.' };
        });
        return { type: 'done', text: JSON.stringify({ files: entries }), extra: { files: entries } };
      }
      const key = pathOf(payload);
      return key in files ? { type: 'done', text: files[key] } : { type: 'error', text: 'File not found.' };
    })
    .on('file_put', (payload) => {
      const key = pathOf(payload);
      const existed = key in files;
      const beforeContent = files[key] ?? '';
      files[key] = String(payload.content ?? '');
      return {
        type: 'done',
        text: 'file written',
        extra: { existed, beforeContent, bytesWritten: new TextEncoder().encode(files[key]).length, diffStats: { added: 1, removed: existed ? 1 : 0 } },
      };
    })
    .on('delete_file', (payload) => {
      const key = pathOf(payload);
      if (!(key in files)) return { type: 'error', text: 'File not found.' };
      delete files[key];
      return { type: 'done', text: 'deleted' };
    })
    .on('execute', (payload) => [
      { type: 'output', text: 'building\n' },
      { type: 'done', text: coreReport(`ran ${String(payload.command)}: exit 0`, { sessionId: 'term-1', status: 'completed', exitCode: 0 }) },
    ]);
  return desktop;
}

async function connected(files: Record<string, string>) {
  const desktop = folderDesktop(files);
  const harness = await file.linkedPage(desktop, [PROJECT]);
  const access = { tunnelCommand: harness.actions.tunnelCommand, getState: harness.state };
  return { desktop, harness, access, tools: createTunnelTools(harness.actions.tunnelCommand) };
}

describe('the tunnel backend', () => {
  it('reads, writes, edits and deletes the desktop\'s files in the link\'s folder', async () => {
    const files: Record<string, string> = { '/src/a.ts': 'const a = 1;\nconst b = 2;\n' };
    const { desktop, tools } = await connected(files);

    expect(await tools.readFile('/src/a.ts')).toBe(files['/src/a.ts']);
    expect(await tools.readFile('/src/a.ts', { bounded: true })).toContain('const b = 2;');

    const edited = await tools.editFile('/src/a.ts', 'const b = 2;', 'const b = 3;');
    expect(edited).toMatchObject({ applied: true, write: { existed: true, beforeContent: 'const a = 1;\nconst b = 2;\n' } });
    expect(files['/src/a.ts']).toBe('const a = 1;\nconst b = 3;\n');

    await expect(tools.editFile('/src/a.ts', 'not there', 'x')).rejects.toThrow('Edit anchor not found in live file content for /src/a.ts.');
    // An anchor that matches twice is refused in the backend's name, and nothing is written.
    const refused = await tools.editFile('/src/a.ts', 'const', 'let');
    expect(refused.applied).toBe(false);
    expect(refused.message).toContain('Local Tunnel did not write.');
    expect(files['/src/a.ts']).toBe('const a = 1;\nconst b = 3;\n');

    const created = await tools.editFile('/src/new.ts', '', 'export {};\n', { mode: 'new_file' });
    expect(created).toMatchObject({ applied: true, write: { existed: false, bytesWritten: 11 } });
    expect(files['/src/new.ts']).toBe('export {};\n');

    expect(await tools.listDir('/src')).toBe(
      'Current snapshot. Complete listing for /src. Re-run only after file tree changes or for a different directory.\n\nfile: a.ts\nfile: new.ts',
    );
    await tools.deleteFile('/src/new.ts');
    expect(Object.keys(files)).toEqual(['/src/a.ts']);
    await expect(tools.readFile('/gone.ts')).rejects.toThrow('File not found.');

    for (const command of desktop.commands) expect(command).toMatchObject({ workspaceRootPath: PROJECT.path, windowLabel: 'main' });
    const put = desktop.commands.find((command) => command.type === 'file_put');
    expect(put).toMatchObject({ path: '/src/a.ts', content: 'const a = 1;\nconst b = 3;\n' });
  });

  it('runs a command in the desktop\'s terminal and answers its receipt, with the output as it came', async () => {
    const { tools } = await connected({});
    const pieces: string[] = [];
    const receipt = await tools.executeCommand('npm test', { onOutput: (piece) => pieces.push(piece) });
    expect(receipt.text).toBe('ran npm test: exit 0');
    expect(receipt.boundary).toMatchObject({ sessionId: 'term-1', status: 'completed', exitCode: 0 });
    expect(pieces).toEqual(['building\n']);
  });

  it('is the agent\'s workspace while the tunnel is connected, and only then', async () => {
    const files: Record<string, string> = { '/README.md': 'hello\n' };
    const { access, harness } = await connected(files);
    const agent = tunnelAgentWorkspace(access, 'chat-9');
    expect(agent).not.toBeNull();
    expect(await agent!.readFile('/README.md')).toContain('hello');
    expect(await agent!.editFile('/README.md', 'hello', 'hi')).toContain('/README.md');
    expect(files['/README.md']).toBe('hi\n');
    expect(await agent!.executeCommand('ls')).toBe('ran ls: exit 0');
    await expect(agent!.searchCode('hi')).rejects.toThrow(TUNNEL_SEARCH_MISSING);
    harness.actions.leaveLocalTunnel();
    expect(tunnelAgentWorkspace(access, 'chat-9')).toBeNull();
    expect(tunnelAgentWorkspace({ ...access, getState: () => defaultWorkspaceState() as WorkspaceState }, 'chat-9')).toBeNull();
  });

  it('says the desktop is away, not that no workspace is open, while the tunnel waits for it', async () => {
    const files: Record<string, string> = { '/README.md': 'hello\n' };
    const { desktop, harness, access } = await connected(files);
    await desktop.close();
    await new Promise<void>((resolve) => {
      const check = () => harness.state().linkStatus !== 'connected' && resolve();
      harness.ctx.subscribe(check);
      check();
    });
    const agent = tunnelAgentWorkspace(access, 'chat-9');
    expect(agent).not.toBeNull();
    await expect(agent!.executeCommand('ls')).rejects.toThrow(TUNNEL_DESKTOP_AWAY);
    await expect(agent!.readFile('/README.md')).rejects.toThrow(TUNNEL_DESKTOP_AWAY);
    await expect(agent!.editFile('/README.md', 'hello', 'hi')).rejects.toThrow(TUNNEL_DESKTOP_AWAY);
    expect(files['/README.md']).toBe('hello\n');
  });
});

describe('credential save on a tunnel', () => {
  it.each([
    ['a desktop that keeps it', true, null],
    ['a desktop that does not know the command', false, 'Unknown command type: workspace_env_set'],
  ])('%s', async (_name, answers, error) => {
    const { desktop, access, harness } = await connected({});
    if (answers) desktop.on('workspace_env_set', () => ({ type: 'done', text: 'saved' }));
    setLocalTunnelSender(tunnelCredentialSender(access));
    const replies: string[] = [];
    setCredentialReplyHandler((message) => replies.push(message));
    const request = requestCredential({ provider: 'OpenAI', envKey: 'OPENAI_API_KEY', reason: '', chatId: 'chat-9' });

    const saved = await saveCredentialRequest(request.id, '  sk-test  ', { getState: harness.state, setState: harness.ctx.setState });
    expect(saved).toBe(answers);
    const sent = desktop.commands.find((command) => command.type === 'workspace_env_set');
    expect(sent).toMatchObject({ provider: 'OpenAI', purpose: 'workspace', envKey: 'OPENAI_API_KEY', value: 'sk-test' });
    // The key never lands in the page's own session credentials on a tunnel.
    expect(harness.state().browserSessionCredentials).toEqual({});
    const card = credentialRequestStore.get().find((pending) => pending.id === request.id);
    if (answers) expect(replies).toEqual(['User connected workspace credential.\nProvider: OpenAI\nENV key: OPENAI_API_KEY']);
    else {
      expect(card?.error).toBe(error);
      expect(replies).toEqual([]);
    }
    expect(TUNNEL_SAVE_FAILED).toBe('Could not save key to local tunnel.');
  });
});

describe('the automatic build check on a tunnel', () => {
  const NODE_APP = {
    '/web/package.json': JSON.stringify({ scripts: { build: 'tsc' } }),
    '/web/pnpm-lock.yaml': '',
    '/web/node_modules/x/index.js': '',
    '/web/src/app.ts': '',
    '/go.mod': 'module demo\n',
    '/main.go': '',
  };

  it.each([
    ['a changed file in a node project with a build script', NODE_APP, ['/web/src/app.ts'], "cd 'web' && pnpm run build", 'node'],
    ['a change outside it falls to the root project', NODE_APP, ['/main.go'], 'go build ./...', 'go'],
    ['a vite project without a build script', { '/package.json': '{}', '/vite.config.ts': '', '/node_modules/v/x': '', '/a.ts': '' }, ['/a.ts'], 'npx vite build', 'vite'],
    ['a node project without its packages installed', { '/package.json': JSON.stringify({ scripts: { build: 'tsc' } }), '/a.ts': '' }, ['/a.ts'], null, null],
    ['a rust crate', { '/Cargo.toml': '', '/src/lib.rs': '' }, ['/src/lib.rs'], 'cargo check', 'rust'],
    ['a python project', { '/pyproject.toml': '', '/x.py': '' }, ['/x.py'], 'python3 -m compileall -q .', 'python'],
    ['a folder named with quotes', { "/it's/go.mod": '', "/it's/m.go": '' }, ["/it's/m.go"], "cd 'it'\\''s' && go build ./...", 'go'],
    ['no project at all', { '/notes.md': '' }, ['/notes.md'], null, null],
  ])('%s', async (_name, files, changed, command, kind) => {
    const { desktop, access } = await connected({ ...files });
    const agent = tunnelAgentWorkspace(access, 'chat-9')!;
    const checked = await agent.buildCheck!(changed);
    const ran = desktop.commands.filter((sent) => sent.type === 'execute').map((sent) => sent.command);
    if (command === null) {
      expect(checked).toBeNull();
      expect(ran).toEqual([]);
      return;
    }
    expect(ran).toEqual([command]);
    expect(checked).toMatch(/^Automatic build check passed\. \(/);
    expect(kind).toBeTruthy();
  });

  it('a failing build is reported with its exit and the end of its output', async () => {
    const { desktop, access } = await connected({ '/go.mod': '', '/m.go': '' });
    desktop.on('execute', () => ({ type: 'done', text: coreReport('exit 2', { sessionId: 't', status: 'completed', exitCode: 2, recentOutput: 'm.go:3: undefined: x' }) }));
    const checked = await tunnelAgentWorkspace(access, 'chat-9')!.buildCheck!(['/m.go']);
    expect(checked).toBe('Automatic build check failed. (go build, exit 2)\nm.go:3: undefined: x');
  });
});

describe('background terminal sessions on a tunnel', () => {
  it('keeps at most two: a third start cancels the oldest on the desktop', async () => {
    const { desktop, access } = await connected({});
    const held = new Map<string, (answer: { type: 'done'; text: string }) => void>();
    const cancelled: string[] = [];
    let heardCancel: () => void = () => undefined;
    const cancelHeard = new Promise<void>((resolve) => (heardCancel = resolve));
    desktop.on('execute', (payload) => new Promise((resolve) => held.set(String(payload.messageId), resolve)));
    desktop.on('command_cancel', (payload) => {
      const id = String(payload.cancelMessageId);
      cancelled.push(id);
      held.get(id)?.({ type: 'done', text: 'cancelled' });
      heardCancel();
      return { type: 'done', text: 'cancelled' };
    });
    const background = new BackgroundSessions();
    const agent = tunnelAgentWorkspace({ ...access, background }, 'chat-9')!;
    expect(agent.realTerminal).toBe(true);

    expect(await agent.executeCommand('npm run dev', { background: true })).toBe('Started in the background: npm run dev');
    expect(await agent.executeCommand('npm run watch', { background: true })).toBe('Started in the background: npm run watch');
    expect(await agent.executeCommand('npm run api', { background: true })).toBe(
      'Started in the background: npm run api\nStopped the oldest background session to keep at most 2: npm run dev',
    );
    expect(background.commands()).toEqual(['npm run watch', 'npm run api']);
    await cancelHeard;
    const executes = () => desktop.commands.filter((command) => command.type === 'execute');
    // Bounded only against a hang.
    await vi.waitFor(() => expect(executes()).toHaveLength(3), { timeout: 20000 });
    expect(executes().map((command) => command.command)).toEqual(['npm run dev', 'npm run watch', 'npm run api']);
    expect(cancelled).toEqual([executes()[0].messageId]);
    background.stopAll();
    expect(background.size).toBe(0);
  });
});

describe('the workspace tools facade outside the desktop', () => {
  afterEach(() => resetWorkspaceToolsForTests());

  it('uses the tunnel backend while a tunnel is connected, and nothing else', async () => {
    const { harness, tools } = await connected({ '/notes.md': 'n\n' });
    initWorkspaceTools(harness.state, tools);
    expect(canRunInVantor()).toBe(true);
    expect(await workspaceTools.readFile('/notes.md')).toBe('n\n');
    expect((await workspaceTools.executeCommand('ls')).text).toBe('ran ls: exit 0');
    expect(await workspaceTools.listTerminalSessions()).toEqual([]);
    harness.actions.leaveLocalTunnel();
    expect(canRunInVantor()).toBe(false);
    await expect(workspaceTools.readFile('/notes.md')).rejects.toThrow(TOOLS_NOT_INITIALISED);
  });
});
