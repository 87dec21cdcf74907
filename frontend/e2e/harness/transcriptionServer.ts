// OpenRouter's audio transcription endpoint on 127.0.0.1 for the end-to-end
// tests: POST /api/v1/audio/transcriptions with {model, input_audio {data,
// format}}; each request is recorded (the WAV decoded from its Base64) and
// answered by the next queued reply, or by a default text.
import { createServer, type Server } from 'node:http';

export interface TranscriptionRequest {
  authorization: string;
  model: string;
  format: string;
  /** The decoded audio bytes. */
  audio: Buffer;
}

export type TranscriptionReply = { text: string } | { status: number; body: Record<string, unknown> };

export interface TranscriptionServer {
  /** The chat completions address the app is given (QUORVEX_OPENROUTER_URL); transcriptions live beside it. */
  openRouterUrl: string;
  requests: TranscriptionRequest[];
  /** The reply of the next request not yet answered. */
  enqueue(reply: TranscriptionReply): void;
  close(): Promise<void>;
}

export async function startTranscriptionServer(fallback = ''): Promise<TranscriptionServer> {
  const requests: TranscriptionRequest[] = [];
  const replies: TranscriptionReply[] = [];
  const server: Server = createServer((request, response) => {
    const answer = (status: number, body: unknown) => {
      response.writeHead(status, { 'content-type': 'application/json' });
      response.end(JSON.stringify(body));
    };
    if (request.method !== 'POST' || request.url !== '/api/v1/audio/transcriptions') {
      answer(404, { error: { message: `no route ${request.method} ${request.url}` } });
      return;
    }
    const parts: Buffer[] = [];
    request.on('data', (part: Buffer) => parts.push(part));
    request.on('end', () => {
      let body: { model?: unknown; input_audio?: { data?: unknown; format?: unknown } };
      try {
        body = JSON.parse(Buffer.concat(parts).toString('utf8'));
      } catch {
        answer(400, { error: { message: 'body is not JSON' } });
        return;
      }
      requests.push({
        authorization: String(request.headers.authorization ?? ''),
        model: String(body.model ?? ''),
        format: String(body.input_audio?.format ?? ''),
        audio: Buffer.from(String(body.input_audio?.data ?? ''), 'base64'),
      });
      const reply = replies.shift() ?? { text: fallback };
      if ('text' in reply) answer(200, { text: reply.text });
      else answer(reply.status, reply.body);
    });
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const address = server.address();
  const port = typeof address === 'object' && address ? address.port : 0;
  return {
    openRouterUrl: `http://127.0.0.1:${port}/api/v1/chat/completions`,
    requests,
    enqueue: (reply) => replies.push(reply),
    close: () => new Promise((resolve) => server.close(() => resolve())),
  };
}

/** The sample rate, channels and bits of a WAV file's format chunk, and its data size. */
export function wavFormat(bytes: Buffer): { riff: string; rate: number; channels: number; bits: number; dataBytes: number } {
  return {
    riff: `${bytes.subarray(0, 4).toString('latin1')}/${bytes.subarray(8, 12).toString('latin1')}`,
    channels: bytes.readUInt16LE(22),
    rate: bytes.readUInt32LE(24),
    bits: bytes.readUInt16LE(34),
    dataBytes: bytes.readUInt32LE(40),
  };
}
