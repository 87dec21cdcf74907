// A stand-in for the maker's web service on 127.0.0.1: it answers the update policy with what the
// test sets and records every request (with its JSON body) it receives.
import { createServer, type IncomingHttpHeaders, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';

export interface ReceivedRequest {
  method: string;
  url: string;
  headers: IncomingHttpHeaders;
  body: unknown;
}

export interface MakerService {
  base: string;
  requests: ReceivedRequest[];
  /** The next answers of the policy and the feedback paths. */
  policy: { status: number; body: unknown };
  feedback: { status: number; body: unknown };
  close(): Promise<void>;
}

export async function startMakerService(): Promise<MakerService> {
  const requests: ReceivedRequest[] = [];
  const service = {
    requests,
    policy: { status: 200, body: {} as unknown },
    feedback: { status: 200, body: { ok: true } as unknown },
  };
  const server: Server = createServer((request, response) => {
    const chunks: Buffer[] = [];
    request.on('data', (chunk: Buffer) => chunks.push(chunk));
    request.on('end', () => {
      const text = Buffer.concat(chunks).toString('utf8');
      requests.push({ method: request.method ?? '', url: request.url ?? '', headers: request.headers, body: text ? JSON.parse(text) : null });
      const path = (request.url ?? '').split('?')[0];
      const answer =
        path === '/api/desktop/update-policy' ? service.policy : path === '/api/feedback' ? service.feedback : { status: 404, body: { error: 'Not found' } };
      response.writeHead(answer.status, { 'Content-Type': 'application/json' });
      response.end(typeof answer.body === 'string' ? answer.body : JSON.stringify(answer.body));
    });
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address() as AddressInfo;
  return Object.assign(service, {
    base: `http://127.0.0.1:${port}`,
    close: () => new Promise<void>((resolve) => server.close(() => resolve())),
  });
}
