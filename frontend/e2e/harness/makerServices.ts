// The maker's services on 127.0.0.1 for the end-to-end tests, one server for
// both: the web service the page talks to (the update policy, feedback and
// analytics events; it answers the page's cross-origin requests as the real
// one does) and the update service the core's updater asks (release manifests
// at /api/desktop/updates/<target>/<arch>/<version>, packages under
// /packages/). Every request is recorded; the answers are what the test sets.
import { createServer, type IncomingHttpHeaders, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';

export interface ReceivedRequest {
  method: string;
  /** The path without the query. */
  path: string;
  query: URLSearchParams;
  headers: IncomingHttpHeaders;
  body: string;
}

export interface Answer {
  status: number;
  body: unknown;
}

export interface MakerServices {
  /** The base address of both services (QUORVEX_WEB_SERVICE_URL, QUORVEX_UPDATE_ENDPOINT, QUORVEX_ANALYTICS_URL). */
  base: string;
  requests: ReceivedRequest[];
  /** The update policy's answer. */
  policy: Answer;
  /** The release manifest the update service answers; null: 204, no update. */
  manifest: Record<string, unknown> | null;
  /** The feedback path's answer. */
  feedback: Answer;
  /** Package bytes by name, served at /packages/<name>. */
  packages: Map<string, Buffer>;
  /** Holds package downloads until the returned function is called. */
  holdPackages(): () => void;
  /** The requests to a path, in order. */
  requestsTo(path: string, method?: string): ReceivedRequest[];
  close(): Promise<void>;
}

// Every answer closes its connection: a kept one may be closed by the server's idle timer just as a
// client reuses it, which would fail a request the test made on purpose.
const CORS_HEADERS = {
  Connection: 'close',
  'Access-Control-Allow-Origin': '*',
  'Access-Control-Allow-Methods': 'GET, POST, OPTIONS',
  'Access-Control-Allow-Headers': 'Accept, Content-Type, Cache-Control',
};

export async function startMakerServices(): Promise<MakerServices> {
  const requests: ReceivedRequest[] = [];
  let held: Promise<void> | null = null;
  const services = {
    requests,
    policy: { status: 200, body: {} } as Answer,
    manifest: null as Record<string, unknown> | null,
    feedback: { status: 200, body: { ok: true } } as Answer,
    packages: new Map<string, Buffer>(),
    holdPackages() {
      let release = () => {};
      held = new Promise<void>((resolve) => {
        release = () => {
          held = null;
          resolve();
        };
      });
      return release;
    },
    requestsTo: (path: string, method = 'GET') => requests.filter((request) => request.path === path && request.method === method),
  };

  const server: Server = createServer((request, response) => {
    const chunks: Buffer[] = [];
    request.on('data', (chunk: Buffer) => chunks.push(chunk));
    request.on('end', () => {
      const url = new URL(request.url ?? '/', 'http://127.0.0.1');
      const method = request.method ?? '';
      const json = (answer: Answer) => {
        response.writeHead(answer.status, { ...CORS_HEADERS, 'Content-Type': 'application/json' });
        response.end(JSON.stringify(answer.body));
      };
      if (method === 'OPTIONS') {
        response.writeHead(204, CORS_HEADERS);
        response.end();
        return;
      }
      requests.push({ method, path: url.pathname, query: url.searchParams, headers: request.headers, body: Buffer.concat(chunks).toString('utf8') });
      if (method === 'GET' && url.pathname === '/api/desktop/update-policy') return json(services.policy);
      if (method === 'GET' && url.pathname.startsWith('/api/desktop/updates/')) {
        if (!services.manifest) {
          response.writeHead(204, { Connection: 'close' });
          response.end();
          return;
        }
        return json({ status: 200, body: services.manifest });
      }
      if (method === 'GET' && url.pathname.startsWith('/packages/')) {
        const bytes = services.packages.get(url.pathname.slice('/packages/'.length));
        if (!bytes) return json({ status: 404, body: { error: 'no such package' } });
        void (held ?? Promise.resolve()).then(() => {
          response.writeHead(200, { Connection: 'close', 'Content-Type': 'application/octet-stream', 'Content-Length': String(bytes.length) });
          response.end(bytes);
        });
        return;
      }
      if (method === 'POST' && url.pathname === '/api/feedback') return json(services.feedback);
      if (method === 'POST' && url.pathname === '/api/analytics/event') return json({ status: 200, body: { ok: true } });
      json({ status: 404, body: { error: `no route ${method} ${url.pathname}` } });
    });
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address() as AddressInfo;
  return Object.assign(services, {
    base: `http://127.0.0.1:${port}`,
    close: () =>
      new Promise<void>((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  });
}
