// A scripted chat completions server on 127.0.0.1 for the client's tests: each request is answered
// by the next script of its lane, the first segment of its path (status, and either a JSON body or
// server-sent event lines with pauses), so a request a test gave up on never takes another's.
import { createServer, type Server } from 'node:http';

export type Step = string | { pauseMs: number };
export interface Script {
  status?: number;
  json?: unknown;
  events?: Step[];
  /** Ends the answer without a last line break or [DONE]. */
  noDone?: boolean;
  /** Ends the answer by resetting the connection instead of ending the body. */
  reset?: boolean;
  /** Waits this long before sending the headers. */
  headerDelayMs?: number;
}

export interface LocalProvider {
  base: string;
  requests: { url: string; headers: Record<string, string | string[] | undefined>; body: any }[];
  /** Queues answers for the lane `lane` (requests to `${base}/${lane}/...`). */
  script(lane: string, ...scripts: Script[]): void;
  close(): Promise<void>;
}

export const sse = (chunk: unknown) => `data: ${typeof chunk === 'string' ? chunk : JSON.stringify(chunk)}\n\n`;
export const delta = (fields: Record<string, unknown>, extra: Record<string, unknown> = {}) => sse({ choices: [{ delta: fields }], ...extra });

export async function startLocalProvider(): Promise<LocalProvider> {
  const queues = new Map<string, Script[]>();
  const requests: LocalProvider['requests'] = [];
  const server: Server = createServer((request, response) => {
    // The body is decoded once whole: a character split across two reads stays one character.
    const chunks: Buffer[] = [];
    request.on('data', (chunk: Buffer) => chunks.push(chunk));
    request.on('end', async () => {
      const raw = Buffer.concat(chunks).toString('utf8');
      requests.push({ url: request.url ?? '', headers: request.headers, body: raw ? JSON.parse(raw) : null });
      const lane = (request.url ?? '').split('/')[1] ?? '';
      const script = queues.get(lane)?.shift() ?? { status: 500, json: { error: { message: 'no script' } } };
      if (script.headerDelayMs) await new Promise((resolve) => setTimeout(resolve, script.headerDelayMs));
      if (response.destroyed) return;
      if (script.json !== undefined) {
        response.writeHead(script.status ?? 200, { 'content-type': 'application/json' });
        response.end(JSON.stringify(script.json));
        return;
      }
      response.writeHead(script.status ?? 200, { 'content-type': 'text/event-stream' });
      response.flushHeaders();
      for (const step of script.events ?? []) {
        if (typeof step === 'string') response.write(step);
        else await new Promise((resolve) => setTimeout(resolve, step.pauseMs));
        if (response.destroyed) return;
      }
      if (!script.noDone) response.write('data: [DONE]\n\n');
      if (script.reset) {
        // Once what was written has gone out, the connection is reset: the chunked body never ends.
        setTimeout(() => response.socket?.resetAndDestroy(), 50);
        return;
      }
      response.end();
    });
  });
  // A connection stays open for as long as the client keeps it (close() ends them all). A server that
  // closes an idle one on a timer of its own races the client's next request on it: when the page was
  // busy past that time, the request goes out on the connection just as it is closed, and fails
  // as a reset before the server reads it.
  server.keepAliveTimeout = 0;
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const address = server.address();
  const port = typeof address === 'object' && address ? address.port : 0;
  return {
    base: `http://127.0.0.1:${port}`,
    requests,
    script: (lane, ...scripts) => queues.set(lane, [...(queues.get(lane) ?? []), ...scripts]),
    close: () =>
      new Promise((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}
