import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';

import { executeBrowserCommand, GITHUB_TOKEN_REQUIRED } from '../../../src/workspace/browser/browserCommands';
import {
  importGitHubIntoBrowserWorkspace,
  NOT_ACTIVE,
  publishBrowserWorkspaceToGitHub,
  REPO_REQUIRED,
  TOKEN_NOT_CONNECTED,
} from '../../../src/workspace/browser/githubSync';
import { folderTexts } from '../../support/memoryDirectory';
import { memoryCopy, type MemoryCopy } from './memoryCopy';

// A stand-in of the web service's browser routes on 127.0.0.1, answering what each test sets.
type Reply = { status: number; body: unknown } | { status: number; raw: string };
const received: { route: string; body: Record<string, unknown> }[] = [];
const replies = new Map<string, Reply>();
let server: Server;
let baseUrl = '';

beforeAll(async () => {
  server = createServer((request, response) => {
    let data = '';
    request.on('data', (chunk) => (data += chunk));
    request.on('end', () => {
      const route = request.url ?? '';
      received.push({ route, body: JSON.parse(data || '{}') });
      const reply = replies.get(route) ?? { status: 404, body: { error: `No route ${route}` } };
      response.writeHead(reply.status, { 'Content-Type': 'application/json' });
      response.end('raw' in reply ? reply.raw : JSON.stringify(reply.body));
    });
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  baseUrl = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
});

afterAll(() => new Promise<void>((resolve) => server.close(() => resolve())));

beforeEach(() => {
  received.length = 0;
  replies.clear();
});

const IMPORT = '/api/browser/github/import';
const PUBLISH = '/api/browser/github/publish';
const EXECUTE = '/api/browser/commands/execute';

const withToken = { browserSessionCredentials: { GITHUB_TOKEN: 'ghp_secret' } };

function access(copy: MemoryCopy) {
  return { getState: copy.getState, setState: copy.setState, tools: copy.tools, rebuildTree: copy.rebuildTree, webService: { baseUrl } };
}

function command(copy: MemoryCopy, line: string): Promise<string> {
  return executeBrowserCommand(line, copy.tools, {
    getState: copy.getState,
    github: { getState: copy.getState, setState: copy.setState, rebuildTree: copy.rebuildTree },
    webService: { baseUrl },
  }).catch((error: Error) => `failed: ${error.message}`);
}

const repoFiles = [
  { path: 'README.md', content: '# Repo\n' },
  { path: 'src/index.ts', content: 'export {};\n' },
];

describe('git clone', () => {
  it('without a token fails with the credential message and asks nothing', async () => {
    const copy = await memoryCopy({ 'a.txt': 'a' });
    expect(await command(copy, 'git clone owner/repo')).toBe(`failed: ${GITHUB_TOKEN_REQUIRED}`);
    expect(received).toEqual([]);
  });

  it('with a token imports the files, refreshes the tree and keeps the save target', async () => {
    const saveTarget = { type: 'github-branch', repoUrl: 'https://github.com/owner/repo', baseBranch: 'main', branch: 'main' };
    replies.set(IMPORT, { status: 200, body: { files: repoFiles, source: { repoUrl: 'https://github.com/owner/repo', branch: 'main' }, saveTarget } });
    const copy = await memoryCopy({ 'a.txt': 'a' }, { ...withToken, syncStatus: 'idle' });
    const events: unknown[] = [];
    const onChange = (event: Event) => events.push((event as CustomEvent).detail);
    window.addEventListener('vantor:tree-changed', onChange);
    try {
      expect(await command(copy, 'git clone -b main owner/repo')).toBe(
        'Imported GitHub repository into Browser Mode workspace.\nRepository: https://github.com/owner/repo\nBranch: main\nFiles: 2',
      );
    } finally {
      window.removeEventListener('vantor:tree-changed', onChange);
    }
    expect(received).toEqual([{ route: IMPORT, body: { repoUrl: 'https://github.com/owner/repo', token: 'ghp_secret', branch: 'main' } }]);
    expect(await folderTexts(copy.root)).toEqual({ 'a.txt': 'a', 'README.md': '# Repo\n', 'src/index.ts': 'export {};\n' });
    expect(copy.writes.map((write) => write.source)).toEqual(['github', 'github']);
    expect(events.map((detail) => [(detail as { action: string }).action, (detail as { path: string }).path, (detail as { source: string }).source])).toEqual([
      ['add', '/README.md', 'github'],
      ['add', '/src/index.ts', 'github'],
      ['refresh', '/', 'github'],
    ]);
    expect(copy.state.fileTree.map((node) => node.path)).toEqual(['/src', '/a.txt', '/README.md']);
    expect(copy.state.browserGithubSaveTarget).toEqual(saveTarget);
    expect(copy.state.syncStatus).toBe('ready');
  });

  it.each([
    ['gh repo clone owner/repo', 'https://github.com/owner/repo', null, 'default'],
    ['GIT CLONE git@github.com:acme/site.git dest', 'https://github.com/acme/site', null, 'default'],
    ['git clone --depth 1 --branch=dev https://github.com/acme/site', 'https://github.com/acme/site', 'dev', 'dev'],
  ])('%s', async (line, repoUrl, branch, shown) => {
    replies.set(IMPORT, { status: 200, body: { files: [], source: { repoUrl }, saveTarget: null } });
    const copy = await memoryCopy({}, withToken);
    expect(await command(copy, line)).toBe(`Imported GitHub repository into Browser Mode workspace.\nRepository: ${repoUrl}\nBranch: ${shown}\nFiles: 0`);
    expect(received[0].body).toEqual({ repoUrl, token: 'ghp_secret', branch });
  });

  it('without a repository fails before asking', async () => {
    const copy = await memoryCopy({}, withToken);
    expect(await command(copy, 'git clone')).toBe('failed: Could not find a GitHub repository in the clone command.');
    expect(received).toEqual([]);
  });

  it.each([
    [{ status: 403, body: { error: 'Bad credentials' } }, 'Bad credentials'],
    [{ status: 503, body: { error: 'The web service is not configured.' } }, 'The web service is not configured.'],
    [{ status: 500, raw: 'upstream exploded' }, 'Browser workspace request failed'],
    [{ status: 502, body: { error: '' } }, 'Browser workspace request failed'],
  ])('a refused import (%j) fails with its error or the fixed text and changes nothing', async (reply, message) => {
    replies.set(IMPORT, reply);
    const copy = await memoryCopy({ 'a.txt': 'a' }, withToken);
    expect(await command(copy, 'git clone owner/repo')).toBe(`failed: ${message}`);
    expect(await folderTexts(copy.root)).toEqual({ 'a.txt': 'a' });
  });
});

describe('the import action', () => {
  it('replace empties the copy but keeps the brain folder', async () => {
    replies.set(IMPORT, { status: 200, body: { files: repoFiles, source: {}, saveTarget: null } });
    const copy = await memoryCopy({ 'old.txt': 'old', 'lib/x.ts': 'x', '.WorkspaceBrain/memories/m.md': 'm' }, withToken);
    const result = await importGitHubIntoBrowserWorkspace(access(copy), { repoUrl: 'https://github.com/o/r', mode: 'replace' });
    expect(result).toEqual({ repoUrl: 'https://github.com/o/r', branch: null, fileCount: 2 });
    expect(await folderTexts(copy.root)).toEqual({ '.WorkspaceBrain/memories/m.md': 'm', 'README.md': '# Repo\n', 'src/index.ts': 'export {};\n' });
  });

  it('replace also empties what reached the copy since its tree was last listed', async () => {
    replies.set(IMPORT, { status: 200, body: { files: repoFiles, source: {}, saveTarget: null } });
    const copy = await memoryCopy({ 'old.txt': 'old' }, withToken);
    // The disk poll writes a file the user saved into the copy; the tree is listed again later.
    (await copy.root.getFileHandle('pulled.txt', { create: true })).bytes = new TextEncoder().encode('from disk');
    await importGitHubIntoBrowserWorkspace(access(copy), { repoUrl: 'https://github.com/o/r', mode: 'replace' });
    expect(await folderTexts(copy.root)).toEqual({ 'README.md': '# Repo\n', 'src/index.ts': 'export {};\n' });
  });

  it('a returned path that would leave the copy fails the import before anything is written', async () => {
    replies.set(IMPORT, { status: 200, body: { files: [repoFiles[0], { path: '../../escape.txt', content: 'x' }], source: {}, saveTarget: null } });
    const copy = await memoryCopy({ 'old.txt': 'old' }, withToken);
    await expect(importGitHubIntoBrowserWorkspace(access(copy), { repoUrl: 'https://github.com/o/r', mode: 'replace' })).rejects.toThrow(
      'Path cannot escape the workspace: "../../escape.txt".',
    );
    expect(await folderTexts(copy.root)).toEqual({ 'old.txt': 'old' });
  });

  it.each([
    [{ localRootHandle: null }, NOT_ACTIVE],
    [{ browserSessionCredentials: {} }, TOKEN_NOT_CONNECTED],
  ])('%j fails with its text', async (patch, message) => {
    const copy = await memoryCopy({}, { ...withToken, ...patch });
    await expect(importGitHubIntoBrowserWorkspace(access(copy), { repoUrl: 'https://github.com/o/r' })).rejects.toThrow(message);
    await expect(publishBrowserWorkspaceToGitHub(access(copy), { repoUrl: 'https://github.com/o/r' })).rejects.toThrow(message);
    expect(received).toEqual([]);
  });
});

describe('git push', () => {
  const answer = { repoUrl: 'https://github.com/o/r', branch: 'quorvex/sync', commitSha: 'abc123', branchUrl: 'https://github.com/o/r/tree/quorvex/sync' };

  it('sends every visible file but the brain and keeps the answer as the save target', async () => {
    replies.set(PUBLISH, { status: 200, body: answer });
    const files = { 'README.md': 'hi\n', 'src/a.ts': 'a', 'secret/key.txt': 'k', '.WorkspaceBrain/workspace-history.sqlite': 'db' };
    const previous = { type: 'github-branch', repoUrl: 'https://github.com/o/r', baseBranch: 'main', branch: 'quorvex/sync' };
    const copy = await memoryCopy(files, {
      browserSessionCredentials: { GH_TOKEN: 'gho_x' },
      browserGithubSaveTarget: previous,
      aiFilePolicy: { hiddenPaths: ['/secret'], editBlockedPaths: [], editBlockedRangesByPath: {} },
    });
    expect(await command(copy, 'git push -u origin feature/x')).toBe(
      'Pushed Browser Mode workspace to GitHub.\nRepository: https://github.com/o/r\nBranch: quorvex/sync\nCommit: abc123\nURL: https://github.com/o/r/tree/quorvex/sync',
    );
    expect(received).toEqual([
      {
        route: PUBLISH,
        body: {
          files: [{ path: 'src/a.ts', content: 'a' }, { path: 'README.md', content: 'hi\n' }],
          repoUrl: 'https://github.com/o/r',
          token: 'gho_x',
          baseBranch: 'main',
          branch: 'quorvex/sync',
          message: 'Browser workspace sync from Quorvex',
          projectName: 'site',
        },
      },
    ]);
    expect(copy.state.browserGithubSaveTarget).toMatchObject({ ...previous, lastCommitSha: 'abc123', branchUrl: answer.branchUrl });
    expect(typeof copy.state.browserGithubSaveTarget?.lastPushedAt).toBe('number');
  });

  it('sends a file that reached the copy since its tree was last listed, and none gone from it since', async () => {
    replies.set(PUBLISH, { status: 200, body: answer });
    const copy = await memoryCopy({ 'a.txt': 'a', 'gone.txt': 'g' }, withToken);
    (await copy.root.getFileHandle('pulled.txt', { create: true })).bytes = new TextEncoder().encode('from disk');
    await copy.root.removeEntry('gone.txt');
    expect(await command(copy, 'git push https://github.com/o/r')).toContain('Pushed Browser Mode workspace to GitHub.');
    expect(received[0].body.files).toEqual([{ path: 'a.txt', content: 'a' }, { path: 'pulled.txt', content: 'from disk' }]);
  });

  it('takes the repository from the command before the save target', async () => {
    replies.set(PUBLISH, { status: 200, body: answer });
    const copy = await memoryCopy({ 'a.txt': 'a' }, { ...withToken, projectName: '' });
    await command(copy, 'git push https://github.com/other/thing.git');
    expect(received[0].body).toMatchObject({ repoUrl: 'https://github.com/other/thing', baseBranch: null, branch: null, projectName: 'browser' });
  });

  it.each([
    [{}, `failed: ${GITHUB_TOKEN_REQUIRED}`],
    [withToken, `failed: ${REPO_REQUIRED}`],
  ])('without %j it fails before asking', async (patch, text) => {
    const copy = await memoryCopy({ 'a.txt': 'a' }, patch);
    expect(await command(copy, 'git push')).toBe(text);
    expect(received).toEqual([]);
  });

  it('pushes nothing when a file is not text, and names it', async () => {
    replies.set(PUBLISH, { status: 200, body: answer });
    const copy = await memoryCopy({ 'README.md': 'hi\n' }, withToken);
    const folder = await copy.root.getDirectoryHandle('img', { create: true });
    (await folder.getFileHandle('logo.png', { create: true })).bytes = Uint8Array.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0xff]);
    await copy.rebuildTree();
    expect(await command(copy, 'git push https://github.com/o/r')).toBe(
      'failed: Nothing was pushed: the web service takes the files as text, and this file is not UTF-8 text, so the push would change it: /img/logo.png. Push from the desktop app (or a terminal) instead.',
    );
    expect(received).toEqual([]);
  });

  it('the action passes its own branches and message', async () => {
    replies.set(PUBLISH, { status: 200, body: answer });
    const copy = await memoryCopy({ 'a.txt': 'a' }, withToken);
    await publishBrowserWorkspaceToGitHub(access(copy), { repoUrl: 'https://github.com/o/r', baseBranch: 'dev', branch: 'feature', message: 'Ship it' });
    expect(received[0].body).toMatchObject({ baseBranch: 'dev', branch: 'feature', message: 'Ship it' });
  });
});

describe('research commands', () => {
  it.each([
    [{ stdout: 'out\n', stderr: 'warn\n', exitCode: 0 }, 'out\nwarn'],
    [{ stdout: '', stderr: '', exitCode: 3 }, 'Command exited with code 3.'],
    [{ stdout: 'only', stderr: '', exitCode: 1 }, 'only'],
  ])('%j', async (body, text) => {
    replies.set(EXECUTE, { status: 200, body });
    const copy = await memoryCopy({});
    expect(await command(copy, 'curl -s https://example.com')).toBe(text);
    expect(received).toEqual([{ route: EXECUTE, body: { command: 'curl -s https://example.com' } }]);
  });

  it.each([
    [{ status: 429, body: { error: 'Slow down' } }, 'Slow down'],
    [{ status: 500, raw: '<html>' }, 'Browser research command failed'],
  ])('a refusal (%j) fails with its error or the fixed text', async (reply, message) => {
    replies.set(EXECUTE, reply);
    const copy = await memoryCopy({});
    expect(await command(copy, 'uname -a')).toBe(`failed: ${message}`);
  });

  it('a pipe into a command the browser does not emulate goes to the service', async () => {
    replies.set(EXECUTE, { status: 200, body: { stdout: 'piped', stderr: '', exitCode: 0 } });
    const copy = await memoryCopy({ 'a.txt': 'a' });
    expect(await command(copy, "cat a.txt | awk '{print $1}'")).toBe('piped');
    expect(received).toEqual([{ route: EXECUTE, body: { command: "cat a.txt | awk '{print $1}'" } }]);
  });

  it('a pipe of emulated commands runs in the page', async () => {
    const copy = await memoryCopy({ 'a.txt': 'a\nb\n' });
    expect(await command(copy, 'cat a.txt | wc -l')).toBe('2');
    expect(received).toEqual([]);
  });
});
