// A local OpenAI-compatible endpoint for the end-to-end tests: it lists its models at /v1/models
// and records the credential each request carried.
import { createServer, type IncomingMessage, type Server } from 'node:http';

export interface FakeModelsEndpoint {
  /** The chat completions address the window is given. */
  chatUrl: string;
  /** The Authorization header of every models request, in order ("" when none). */
  authorizations: string[];
  close(): Promise<void>;
}

export async function startFakeModelsEndpoint(models: { id: string; context_length?: number }[]): Promise<FakeModelsEndpoint> {
  const authorizations: string[] = [];
  const server: Server = createServer((request: IncomingMessage, response) => {
    if (request.method === 'GET' && request.url === '/v1/models') {
      authorizations.push(String(request.headers.authorization ?? ''));
      response.writeHead(200, { 'content-type': 'application/json' });
      response.end(JSON.stringify({ object: 'list', data: models.map((m) => ({ object: 'model', owned_by: 'local', ...m })) }));
      return;
    }
    response.writeHead(404, { 'content-type': 'application/json' });
    response.end(JSON.stringify({ error: { message: 'not found' } }));
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const address = server.address();
  const port = typeof address === 'object' && address ? address.port : 0;
  return {
    chatUrl: `http://127.0.0.1:${port}/v1/chat/completions`,
    authorizations,
    close: () => new Promise((resolve) => server.close(() => resolve())),
  };
}
