// The page server (scripts/serve-web) over a small built page: file types,
// the page for the app's own paths, nested asset paths, the confinement to
// the build folder, the page's security headers on every answer, and the
// web-service routes refused or passed on, to the configured service only,
// whatever request target a client sends (raw requests over TCP).
// @vitest-environment node
import { spawn, type ChildProcess } from 'node:child_process';
import { createServer, type IncomingHttpHeaders, type Server } from 'node:http';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { writePagePolicy } from '../../build/page-policy.mjs';

const script = resolve(__dirname, '../../../scripts/serve-web');
let home = '';
let dist = '';
let policy = '';
let service: Server;
let serviceAddress = '';
let other: Server;
let otherAddress = '';
const started: ChildProcess[] = [];

interface Received {
  url: string;
  method: string;
  headers: IncomingHttpHeaders;
  body: string;
}
const receivedByService: Received[] = [];
const receivedByOther: Received[] = [];

/** A web service on 127.0.0.1 that answers what it was asked and notes it. */
async function startEchoService(received: Received[]): Promise<[Server, string]> {
  const server = createServer((request, response) => {
    let body = '';
    request.on('data', (chunk) => (body += chunk));
    request.on('end', () => {
      received.push({ url: request.url ?? '', method: request.method ?? '', headers: request.headers, body });
      response.writeHead(200, { 'content-type': 'application/json', 'x-frame-options': 'SAMEORIGIN' });
      response.end(JSON.stringify({ path: request.url, method: request.method, body }));
    });
  });
  await new Promise<void>((resolveListen) => server.listen(0, '127.0.0.1', resolveListen));
  const address = server.address();
  return [server, `http://127.0.0.1:${typeof address === 'object' && address ? address.port : 0}`];
}

async function serve(...args: string[]): Promise<string> {
  return serveFrom(dist, ...args);
}

async function serveFrom(folder: string, ...args: string[]): Promise<string> {
  const child = spawn(process.execPath, [script, '--port', '0', '--dist', folder, ...args], { stdio: ['ignore', 'pipe', 'pipe'] });
  started.push(child);
  let output = '';
  return new Promise((resolveOrigin, reject) => {
    child.stdout!.on('data', (chunk) => {
      output += chunk;
      const match = /serving (http:\/\/\S+)/.exec(output);
      if (match) resolveOrigin(match[1]);
    });
    child.stderr!.on('data', (chunk) => (output += chunk));
    child.once('exit', (code) => reject(new Error(`serve-web ended (${code}): ${output}`)));
  });
}

interface Ended {
  code: number | null;
  stdout: string;
  stderr: string;
}

/** Runs the script to its end, as a person at a terminal would. */
function runToEnd(args: string[]): Promise<Ended> {
  const child = spawn(process.execPath, [script, ...args], { stdio: ['ignore', 'pipe', 'pipe'] });
  started.push(child);
  let stdout = '';
  let stderr = '';
  child.stdout!.on('data', (chunk) => (stdout += chunk));
  child.stderr!.on('data', (chunk) => (stderr += chunk));
  return new Promise((resolveEnd) => child.once('close', (code) => resolveEnd({ code, stdout, stderr })));
}

interface RawAnswer {
  status: number;
  headers: Record<string, string>;
  body: string;
}

/** One request written as given over TCP, so the request target reaches the server exactly as a client may send it. */
function rawRequest(origin: string, target: string, extraHeaders: string[] = []): Promise<RawAnswer> {
  const { hostname, port } = new URL(origin);
  return new Promise((resolveAnswer, reject) => {
    const socket = connect(Number(port), hostname);
    const chunks: Buffer[] = [];
    socket.on('data', (chunk) => chunks.push(chunk));
    socket.on('error', reject);
    socket.on('end', () => {
      const text = Buffer.concat(chunks).toString('utf8');
      const [head, ...rest] = text.split('\r\n\r\n');
      const [statusLine, ...lines] = head.split('\r\n');
      const headers: Record<string, string> = {};
      for (const line of lines) headers[line.slice(0, line.indexOf(':')).toLowerCase()] = line.slice(line.indexOf(':') + 1).trim();
      resolveAnswer({ status: Number(statusLine.split(' ')[1]), headers, body: rest.join('\r\n\r\n') });
    });
    socket.write([`GET ${target} HTTP/1.1`, `Host: ${hostname}:${port}`, 'Authorization: Bearer page-token', 'Connection: close', ...extraHeaders, '', ''].join('\r\n'));
  });
}

beforeAll(async () => {
  home = mkdtempSync(join(tmpdir(), 'serve-web-'));
  dist = join(home, 'dist');
  mkdirSync(join(dist, 'assets'), { recursive: true });
  mkdirSync(join(dist, 'web'));
  writeFileSync(join(dist, 'index.html'), '<!doctype html><title>page</title>');
  writeFileSync(join(dist, 'assets', 'index-abc12345.js'), 'export {};');
  writeFileSync(join(dist, 'web', 'grammar.wasm'), Buffer.from([0, 97, 115, 109]));
  writeFileSync(join(home, 'outside.txt'), 'secret');
  writePagePolicy(dist);
  policy = JSON.parse(readFileSync(join(dist, 'page-policy.json'), 'utf8')).webEditionPolicy;
  [service, serviceAddress] = await startEchoService(receivedByService);
  [other, otherAddress] = await startEchoService(receivedByOther);
});

afterAll(async () => {
  for (const child of started) child.kill('SIGTERM');
  await new Promise((resolveClose) => service.close(resolveClose));
  await new Promise((resolveClose) => other.close(resolveClose));
  rmSync(home, { recursive: true, force: true });
});

describe('the page server', { timeout: 30000 }, () => {
  it.each([
    ['/', 200, 'text/html; charset=utf-8'],
    ['/privacy', 200, 'text/html; charset=utf-8'],
    ['/remote/devices', 200, 'text/html; charset=utf-8'],
    ['/assets/index-abc12345.js', 200, 'text/javascript; charset=utf-8'],
    ['/remote/assets/index-abc12345.js', 200, 'text/javascript; charset=utf-8'],
    ['/web/grammar.wasm', 200, 'application/wasm'],
    ['/assets/missing-00000000.js', 404, 'text/plain; charset=utf-8'],
    ['/..%2foutside.txt', 200, 'text/html; charset=utf-8'],
  ])('GET %s answers %i %s', async (path, status, type) => {
    const origin = await serve();
    const answer = await fetch(`${origin}${path}`);
    expect(answer.status).toBe(status);
    expect(answer.headers.get('content-type')).toBe(type);
    expect(await answer.text()).not.toContain('secret');
  });

  it('refuses the web-service routes in plain words when no service is configured', async () => {
    const origin = await serve();
    const answer = await fetch(`${origin}/api/browser/commands/execute`, { method: 'POST', body: '{"command":"ls"}' });
    expect(answer.status).toBe(503);
    expect(await answer.json()).toEqual({ error: 'The web service is not configured: start the page server with --web-service <address>.' });
  });

  it.each([
    ['GET', '/api/remote/tunnels'],
    ['GET', '/api'],
    ['GET', '/api/remote/tunnels?x=1'],
    ['POST', '/api/remote/register-tunnel'],
  ])('answers %s %s, a web service it does not have, with a JSON 404', async (method, path) => {
    const origin = await serve('--web-service', serviceAddress);
    const before = receivedByService.length;
    const answer = await fetch(`${origin}${path}`, { method, body: method === 'POST' ? '{}' : undefined });
    expect(answer.status).toBe(404);
    expect(answer.headers.get('content-type')).toBe('application/json; charset=utf-8');
    expect(await answer.json()).toEqual({ error: `This page server has no web service at ${path.split('?')[0]}.` });
    expect(receivedByService.length).toBe(before);
  });

  it('passes the web-service routes on to the configured service', async () => {
    const origin = await serve('--web-service', serviceAddress);
    const answer = await fetch(`${origin}/api/browser/github/import`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: '{"repoUrl":"x"}' });
    expect(await answer.json()).toEqual({ path: '/api/browser/github/import', method: 'POST', body: '{"repoUrl":"x"}' });
  });

  it.each(['/', '/remote/', '/privacy', '/assets/index-abc12345.js', '/web/grammar.wasm', '/assets/missing-00000000.js'])(
    'GET %s carries the page policy and forbids framing and sniffing',
    async (path) => {
      const origin = await serve();
      const answer = await fetch(`${origin}${path}`);
      expect(answer.headers.get('content-security-policy')).toBe(policy);
      expect(answer.headers.get('x-frame-options')).toBe('DENY');
      expect(answer.headers.get('x-content-type-options')).toBe('nosniff');
    },
  );

  it('sends the browser edition policy the build wrote: the page\'s own scripts by hash, never framed', () => {
    const directives = new Map(policy.split('; ').map((directive) => [directive.split(' ')[0], directive.split(' ').slice(1)] as const));
    expect(directives.get('frame-ancestors')).toEqual(["'none'"]);
    expect(directives.get('script-src')).toContain("'self'");
    expect(policy).not.toContain("'unsafe-inline'");
    expect(policy).not.toContain('quorvex-asset:');
  });

  it('refuses to start without the policy the build writes beside the page', async () => {
    const bare = join(home, 'bare');
    mkdirSync(bare, { recursive: true });
    writeFileSync(join(bare, 'index.html'), '<!doctype html><title>page</title>');
    await expect(serveFrom(bare)).rejects.toThrow(/serve-web ended \(1\): serve-web: cannot read .*page-policy\.json .*build the front end again/);
  });

  describe('its command line', () => {
    it.each([['--help'], ['-h']])('%s prints the usage and the options on standard output and exits 0', async (flag) => {
      const ended = await runToEnd([flag]);
      expect(ended).toMatchObject({ code: 0, stderr: '' });
      expect(ended.stdout).toMatch(/^usage: scripts\/serve-web \[--port N\] \[--host ADDRESS\] \[--web-service URL\] \[--dist DIR\]\n/);
      for (const option of ['--port N', '--host ADDRESS', '--web-service URL', '--dist DIR']) expect(ended.stdout).toContain(`  ${option}`);
    });

    it.each([
      ['an unknown option', () => ['--bogus'], 2, 'serve-web: unknown option --bogus; see scripts/serve-web --help.'],
      ['a port that is no number', () => ['--port', 'eighty'], 2, 'serve-web: --port must be a number from 0 to 65535; see scripts/serve-web --help.'],
      ['an option without its value', () => ['--dist', dist, '--host'], 2, 'serve-web: --host needs a value; see scripts/serve-web --help.'],
      [
        'an address that is not this computer\'s',
        () => ['--dist', dist, '--port', '0', '--host', '192.0.2.7'],
        1,
        'serve-web: cannot listen on 192.0.2.7:0: 192.0.2.7 is not an address of this computer; choose one of its addresses with --host.',
      ],
      [
        'a port another program listens on',
        () => ['--dist', dist, '--port', new URL(serviceAddress).port],
        1,
        () => {
          const port = new URL(serviceAddress).port;
          return `serve-web: cannot listen on 127.0.0.1:${port}: another program already uses port ${port} there; stop it or choose another port with --port.`;
        },
      ],
    ])('%s ends it with one sentence on standard error', async (_name, args, code, sentence) => {
      const ended = await runToEnd(args());
      expect(ended).toEqual({ code, stdout: '', stderr: `${typeof sentence === 'function' ? sentence() : sentence}\n` });
    });
  });

  describe('the web-service routes', () => {
    const otherHost = () => new URL(otherAddress).host;
    const serviceHost = () => new URL(serviceAddress).host;
    it.each([
      ['an absolute address of another host', () => `http://${otherHost()}/api/browser/commands/execute`, 'The request names an absolute address'],
      ['an absolute address of the service itself', () => `http://${serviceHost()}/api/browser/commands/execute`, 'The request names an absolute address'],
      ['an absolute address with a user', () => `http://page@${otherHost()}/api/browser/commands/execute`, 'The request names a user and a host'],
      ['an absolute https address', () => `https://${otherHost()}/api/browser/x`, 'The request names an absolute address'],
      ['a protocol-relative address', () => `//${otherHost()}/api/browser/commands/execute`, 'The request names another host'],
      ['a backslash after the first slash', () => `/\\${otherHost()}/api/browser/commands/execute`, 'The request target holds a backslash'],
      ['a backslash in the path', () => `/api/browser\\..\\..\\admin`, 'The request target holds a backslash'],
      ['a path that is no path', () => `${otherHost()}/api/browser/x`, 'The request target is not a path'],
      ['a target of backslashes', () => `\\\\${otherHost()}\\api/browser/x`, 'The request target is not a path'],
      ['a ".." segment', () => '/api/browser/admin/../github/import?x=1', 'The web-service path holds a "." or ".." segment'],
      ['an encoded ".." segment', () => '/api/browser/github/%2e%2E/import', 'The web-service path holds a "." or ".." segment'],
      ['an encoded slash', () => '/api/browser/..%2f..%2fadmin', 'The web-service path holds an encoded slash or backslash'],
    ])('refuses %s with a reason, reaching no service', async (_name, target, reason) => {
      const origin = await serve('--web-service', serviceAddress);
      const before = [receivedByService.length, receivedByOther.length];
      const answer = await rawRequest(origin, target());
      expect(answer.status).toBe(400);
      expect(answer.headers['content-type']).toBe('application/json; charset=utf-8');
      expect(JSON.parse(answer.body).error).toContain(reason);
      expect(answer.headers['content-security-policy']).toBe(policy);
      expect([receivedByService.length, receivedByOther.length]).toEqual(before);
    });

    it('passes a path and query on to the configured service alone, with the page\'s credentials and its own headers', async () => {
      const origin = await serve('--web-service', `${serviceAddress}/`);
      const others = receivedByOther.length;
      const answer = await rawRequest(origin, '/api/browser/github/import?branch=main&x=%2F');
      expect(answer.status).toBe(200);
      const received = receivedByService.at(-1)!;
      expect(received.url).toBe('/api/browser/github/import?branch=main&x=%2F');
      expect(received.headers.host).toBe(serviceHost());
      expect(received.headers.authorization).toBe('Bearer page-token');
      expect(receivedByOther.length).toBe(others);
      // The service's own framing header gives way to the page's.
      expect(answer.headers['x-frame-options']).toBe('DENY');
      expect(answer.headers['content-security-policy']).toBe(policy);
    });
  });
});
