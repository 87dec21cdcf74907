// The browser edition's page server (scripts/serve-web) as the web service
// behind it sees it: a request the page passes on reaches the configured
// address's origin with the request's own path and query, and none of the
// browser's cookies for the page's host; a dot segment
// under /api/browser/ is refused with 400 whether a web service is
// configured or not. And `scripts/run --web` as a newcomer starts it: it
// builds the page and says where it is and what to do, and nothing more.
import { spawn } from 'node:child_process';
import { readdirSync, rmSync, statSync } from 'node:fs';
import { createServer, request as httpRequest, type IncomingHttpHeaders, type Server } from 'node:http';
import { join, resolve } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { stopChild } from './harness/chromium';
import { startPageServer, type PageServer } from './browser_edition_steps';

const frontendDir = resolve(new URL('.', import.meta.url).pathname, '..');
const repoRoot = resolve(frontendDir, '..');
const distDir = join(frontendDir, 'dist');

/** The built page's files, by path below dist, with their sizes. */
function builtFiles(): string[] {
  const out: string[] = [];
  const walk = (dir: string, prefix: string) => {
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      if (entry.isDirectory()) walk(join(dir, entry.name), `${prefix}${entry.name}/`);
      else out.push(`${prefix}${entry.name} ${statSync(join(dir, entry.name)).size}`);
    }
  };
  walk(distDir, '');
  return out.sort();
}

interface Seen {
  url: string;
  headers: IncomingHttpHeaders;
  body: string;
}

let service: Server | null = null;
const seen: Seen[] = [];
let serviceHost = '';
let withService: PageServer | null = null;
let withoutService: PageServer | null = null;

beforeAll(async () => {
  service = createServer((request, response) => {
    let body = '';
    request.setEncoding('utf8');
    request.on('data', (piece) => (body += piece));
    request.on('end', () => {
      seen.push({ url: request.url ?? '', headers: request.headers, body });
      response.writeHead(200, { 'content-type': 'application/json' });
      response.end(JSON.stringify({ stdout: 'ok', stderr: '', exitCode: 0 }));
    });
  });
  await new Promise<void>((resolveListen) => service!.listen(0, '127.0.0.1', resolveListen));
  const address = service.address();
  const port = typeof address === 'object' && address ? address.port : 0;
  serviceHost = `127.0.0.1:${port}`;
  // The configured address names a path of its own: the service still gets the request's path alone.
  withService = await startPageServer(distDir, `http://127.0.0.1:${port}/gateway/v2/`);
  withoutService = await startPageServer(distDir);
});

afterAll(async () => {
  await withService?.stop();
  await withoutService?.stop();
  await new Promise((resolveClose) => service?.close(resolveClose));
});

interface Answer {
  status: number;
  body: string;
}

/** One request with its target sent exactly as written (no dot segment resolved on the way). */
function send(origin: string, target: string, method: string, headers: Record<string, string>, body = ''): Promise<Answer> {
  const { hostname, port } = new URL(origin);
  return new Promise((resolveAnswer, reject) => {
    const outgoing = httpRequest({ host: hostname, port, path: target, method, headers }, (answer) => {
      let text = '';
      answer.setEncoding('utf8');
      answer.on('data', (piece) => (text += piece));
      answer.on('end', () => resolveAnswer({ status: answer.statusCode ?? 0, body: text }));
    });
    outgoing.on('error', reject);
    outgoing.end(body);
  });
}

describe('the page server in front of the web service', () => {
  it('passes a request on with its own path and query, and none of the browser\'s cookies', { timeout: 60000 }, async () => {
    const body = JSON.stringify({ command: 'git status' });
    const answer = await send(withService!.origin, '/api/browser/commands/execute?verbose=1', 'POST', {
      'content-type': 'application/json',
      accept: 'application/json',
      cookie: 'session=page-secret; other=another-app-on-this-host',
      authorization: 'Basic cGFnZTpzZWNyZXQ=',
      'x-forwarded-for': '10.0.0.9',
    }, body);
    expect(answer.status).toBe(200);
    expect(JSON.parse(answer.body)).toEqual({ stdout: 'ok', stderr: '', exitCode: 0 });
    const passed = seen.at(-1)!;
    expect(passed.url).toBe('/api/browser/commands/execute?verbose=1');
    expect(passed.body).toBe(body);
    expect(passed.headers['content-type']).toBe('application/json');
    expect(passed.headers.host).toBe(serviceHost);
    expect(passed.headers.cookie).toBeUndefined();
    // The page's credentials for the service go on; the browser's cookies for this host do not.
    expect(passed.headers.authorization).toBe('Basic cGFnZTpzZWNyZXQ=');
    expect(passed.headers['x-forwarded-for']).toBeUndefined();
  });

  it('refuses a dot segment or an encoded slash under /api/browser/ with 400, with or without a web service', { timeout: 60000 }, async () => {
    const before = seen.length;
    const cases: [string, string][] = [
      ['/api/browser/a/../b', 'The web-service path holds a "." or ".." segment.'],
      ['/api/browser/../browser/commands/execute', 'The web-service path holds a "." or ".." segment.'],
      ['/api/browser/./commands/execute', 'The web-service path holds a "." or ".." segment.'],
      ['/api/browser/a/%2e%2e/b', 'The web-service path holds a "." or ".." segment.'],
      ['/api/other/../browser/commands/execute', 'The web-service path holds a "." or ".." segment.'],
      ['/api/browser/a%2fb', 'The web-service path holds an encoded slash or backslash.'],
    ];
    for (const server of [withService!, withoutService!]) {
      for (const [target, reason] of cases) {
        const answer = await send(server.origin, target, 'POST', { 'content-type': 'application/json' }, '{}');
        expect({ target, status: answer.status, error: JSON.parse(answer.body).error }).toEqual({ target, status: 400, error: reason });
      }
    }
    expect(seen.length).toBe(before);

    // A sound path without a web service is the documented 503.
    const unconfigured = await send(withoutService!.origin, '/api/browser/commands/execute', 'POST', { 'content-type': 'application/json' }, '{}');
    expect(unconfigured.status).toBe(503);
    expect(JSON.parse(unconfigured.body).error).toBe('The web service is not configured: start the page server with --web-service <address>.');
  });

  it('is started by scripts/run --web, which builds the page and prints where it is and what to do', { timeout: 240000 }, async () => {
    // The page is built again (its sources' stamp is gone), from a shell whose NODE_ENV is a test
    // runner's: it is the production page the front end's build made, file for file, all the same.
    const before = builtFiles();
    rmSync(join(frontendDir, 'node_modules', '.quorvex-page-stamp'), { force: true });
    const child = spawn('bash', [join(repoRoot, 'scripts', 'run'), '--web', '--port', '0'], {
      stdio: ['ignore', 'pipe', 'pipe'],
      env: { ...process.env, NODE_ENV: 'test' },
    });
    let output = '';
    child.stdout.on('data', (chunk) => (output += chunk));
    child.stderr.on('data', (chunk) => (output += chunk));
    try {
      const origin = await new Promise<string>((resolveOrigin, reject) => {
        child.stdout.on('data', () => {
          const match = /serving (http:\/\/\S+)/.exec(output);
          if (match) resolveOrigin(match[1]);
        });
        child.once('exit', (code) => reject(new Error(`scripts/run --web ended (${code}) before serving:\n${output}`)));
      });
      const lines = output.trim().split('\n');
      expect(lines.map((line) => line.replace(/took \d+s$/, 'took Ns').replace(/:\d+$/, ':PORT'))).toEqual([
        '== packages',
        '== packages took Ns',
        '== page',
        '== page took Ns',
        'The browser edition: open the address below in a Chromium-based browser (the folder access it needs is Chromium\'s), connect a model and choose "Open Folder". Ctrl+C stops it.',
        'serving http://127.0.0.1:PORT',
      ]);
      const page = await fetch(`${origin}/`);
      expect(page.status).toBe(200);
      const html = await page.text();
      expect(html).toContain('<div id="root">');
      const entry = /<script type="module"[^>]* src="\.?\/?([^"]+)"/.exec(html)?.[1];
      expect(entry, html).toBeTruthy();
      const script = await (await fetch(`${origin}/${entry}`)).text();
      expect(script).not.toContain('jsxDEV');
      expect(builtFiles()).toEqual(before);
    } finally {
      await stopChild(child);
    }
  });
});
