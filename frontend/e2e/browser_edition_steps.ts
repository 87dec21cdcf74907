// What the browser edition's end-to-end test starts: the page server
// (scripts/serve-web) over the built front end, a local stand-in of the web
// service's GitHub routes; the browser itself is harness/chromium.
import { spawn } from 'node:child_process';
import { createServer, type IncomingMessage, type Server } from 'node:http';
import { join, resolve } from 'node:path';

import { stopChild } from './harness/chromium';

const here = new URL('.', import.meta.url).pathname;
const repoRoot = resolve(here, '../..');

export interface PageServer {
  origin: string;
  log(): string;
  stop(): Promise<void>;
}

/** scripts/serve-web on a free port; resolves once it prints its address. */
export async function startPageServer(distDir: string, webService?: string): Promise<PageServer> {
  const args = [join(repoRoot, 'scripts', 'serve-web'), '--port', '0', '--dist', distDir];
  if (webService) args.push('--web-service', webService);
  const child = spawn(process.execPath, args, { stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  child.stderr?.on('data', (chunk) => (output += chunk));
  const origin = await new Promise<string>((resolveOrigin, reject) => {
    child.stdout?.on('data', (chunk) => {
      output += chunk;
      const match = /serving (http:\/\/\S+)/.exec(output);
      if (match) resolveOrigin(match[1]);
    });
    child.once('exit', (code) => reject(new Error(`serve-web ended (${code}) before serving:\n${output}`)));
    child.once('error', reject);
  });
  return { origin, log: () => output, stop: () => stopChild(child) };
}

export interface GitHubRequest {
  route: 'import' | 'publish';
  body: Record<string, any>;
}

export interface GitHubStandIn {
  address: string;
  requests: GitHubRequest[];
  stop(): Promise<void>;
}

function readJson(request: IncomingMessage): Promise<Record<string, any>> {
  return new Promise((resolveBody, reject) => {
    let data = '';
    request.setEncoding('utf8');
    request.on('data', (piece) => (data += piece));
    request.on('end', () => {
      try {
        resolveBody(data ? JSON.parse(data) : {});
      } catch (error) {
        reject(error);
      }
    });
    request.on('error', reject);
  });
}

/** The web service's two GitHub routes: import answers `files`, publish answers a commit; a missing token is refused as the service would. */
export async function startGitHubStandIn(files: { path: string; content: string }[]): Promise<GitHubStandIn> {
  const requests: GitHubRequest[] = [];
  const server: Server = createServer(async (request, response) => {
    const answer = (status: number, value: unknown) => {
      response.writeHead(status, { 'content-type': 'application/json' });
      response.end(JSON.stringify(value));
    };
    const route = request.url === '/api/browser/github/import' ? 'import' : request.url === '/api/browser/github/publish' ? 'publish' : null;
    if (request.method !== 'POST' || !route) return answer(404, { error: 'No such route.' });
    const body = await readJson(request).catch(() => null);
    if (!body) return answer(400, { error: 'The body is not JSON.' });
    requests.push({ route, body });
    if (!body.token) return answer(401, { error: 'A GitHub token is required.' });
    const repoUrl = String(body.repoUrl ?? '');
    if (route === 'import') {
      return answer(200, {
        files,
        source: { repoUrl, branch: body.branch || 'main' },
        saveTarget: { type: 'github-branch', repoUrl, baseBranch: 'main', branch: 'main', lastCommitSha: 'c0ffee1', branchUrl: `${repoUrl}/tree/main`, lastPushedAt: Date.now() },
      });
    }
    const branch = String(body.branch || 'quorvex-browser');
    return answer(200, { repoUrl, branch, commitSha: 'feedbee2', branchUrl: `${repoUrl}/tree/${branch}` });
  });
  await new Promise<void>((resolveListen) => server.listen(0, '127.0.0.1', resolveListen));
  const address = server.address();
  const port = typeof address === 'object' && address ? address.port : 0;
  return {
    address: `http://127.0.0.1:${port}`,
    requests,
    stop: () =>
      new Promise((resolveClose) => {
        server.closeAllConnections?.();
        server.close(() => resolveClose());
      }),
  };
}
