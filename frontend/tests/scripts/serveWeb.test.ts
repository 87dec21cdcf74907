// The page server (scripts/serve-web) over a small built page: file types,
// the page for the app's own paths, nested asset paths, the confinement to
// the build folder, and the web-service routes refused or passed on.
// @vitest-environment node
import { spawn, type ChildProcess } from 'node:child_process';
import { createServer, type Server } from 'node:http';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

const script = resolve(__dirname, '../../../scripts/serve-web');
let home = '';
let dist = '';
let service: Server;
let serviceAddress = '';
const started: ChildProcess[] = [];

async function serve(...args: string[]): Promise<string> {
  const child = spawn(process.execPath, [script, '--port', '0', '--dist', dist, ...args], { stdio: ['ignore', 'pipe', 'pipe'] });
  started.push(child);
  let output = '';
  return new Promise((resolveOrigin, reject) => {
    child.stdout!.on('data', (chunk) => {
      output += chunk;
      const match = /serving (http:\/\/\S+)/.exec(output);
      if (match) resolveOrigin(match[1]);
    });
    child.once('exit', (code) => reject(new Error(`serve-web ended (${code})`)));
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
  service = createServer((request, response) => {
    let body = '';
    request.on('data', (chunk) => (body += chunk));
    request.on('end', () => {
      response.writeHead(200, { 'content-type': 'application/json' });
      response.end(JSON.stringify({ path: request.url, method: request.method, body }));
    });
  });
  await new Promise<void>((resolveListen) => service.listen(0, '127.0.0.1', resolveListen));
  const address = service.address();
  serviceAddress = `http://127.0.0.1:${typeof address === 'object' && address ? address.port : 0}`;
});

afterAll(async () => {
  for (const child of started) child.kill('SIGTERM');
  await new Promise((resolveClose) => service.close(resolveClose));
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

  it('passes the web-service routes on to the configured service', async () => {
    const origin = await serve('--web-service', serviceAddress);
    const answer = await fetch(`${origin}/api/browser/github/import`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: '{"repoUrl":"x"}' });
    expect(await answer.json()).toEqual({ path: '/api/browser/github/import', method: 'POST', body: '{"repoUrl":"x"}' });
  });
});
