// @vitest-environment node
// The scripted chat completions server itself, spoken to over a plain TCP connection: a client that
// keeps its connection for the next request finds it open, however long it was idle, so a request
// on it is never lost to the server closing the connection just as the client reuses it; and a
// body that arrives in pieces is heard as it was sent, also when a piece ends inside a character.
import { connect, type Socket } from 'node:net';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { delta, startLocalProvider, type LocalProvider } from './localProvider';

let server: LocalProvider;

beforeAll(async () => {
  server = await startLocalProvider();
});
afterAll(() => server.close());

const request = (lane: string, text: string) => {
  const body = JSON.stringify({ messages: [{ role: 'user', content: text }] });
  return `POST /${lane}/v1/chat/completions HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: keep-alive\r\nContent-Type: application/json\r\nContent-Length: ${Buffer.byteLength(body)}\r\n\r\n${body}`;
};

/** Sends the request (when given) on the socket; resolves with what came back up to the end of the answer's chunks, or how the connection ended. */
const exchange = (socket: Socket, text: string) =>
  new Promise<string>((resolve) => {
    let answer = '';
    const onData = (chunk: Buffer) => {
      answer += chunk.toString('utf8');
      if (answer.endsWith('\r\n0\r\n\r\n')) finish(answer);
    };
    const onEnd = () => finish(`${answer}<connection closed>`);
    const onError = (error: Error) => finish(`${answer}<${error.message}>`);
    function finish(result: string) {
      socket.off('data', onData);
      socket.off('end', onEnd);
      socket.off('error', onError);
      resolve(result);
    }
    socket.on('data', onData);
    socket.on('end', onEnd);
    socket.on('error', onError);
    if (!socket.writable) finish('<connection closed>');
    else if (text) socket.write(text);
  });

describe('the scripted chat completions server', { timeout: 60000 }, () => {
  it('keeps an idle connection open for the client that keeps it, past the usual idle time of a server', async () => {
    server.script('kept', { events: [delta({ content: 'One.' })] }, { events: [delta({ content: 'Two.' })] });
    const { port } = new URL(server.base);
    const socket = connect(Number(port), '127.0.0.1');
    await new Promise((resolve) => socket.once('connect', resolve));
    try {
      expect(await exchange(socket, request('kept', 'First.'))).toContain('One.');
      // Longer than Node's default keep-alive time (five seconds, and the second it waits past that).
      await new Promise((resolve) => setTimeout(resolve, 7000));
      expect(await exchange(socket, request('kept', 'Second.'))).toContain('Two.');
    } finally {
      socket.destroy();
    }
    const heard = server.requests.filter((entry) => entry.url.startsWith('/kept/')).map((entry) => entry.body?.messages?.[0]?.content);
    expect(heard).toEqual(['First.', 'Second.']);
  });

  it('hears a body whose pieces arrive apart, split inside a character, as it was sent', async () => {
    server.script('split', { events: [delta({ content: 'Read.' })] });
    const text = 'ꙮ'.repeat(50);
    const whole = Buffer.from(request('split', text), 'utf8');
    const cut = whole.indexOf(Buffer.from('ꙮ', 'utf8')) + 1;
    const { port } = new URL(server.base);
    const socket = connect(Number(port), '127.0.0.1');
    await new Promise((resolve) => socket.once('connect', resolve));
    try {
      socket.setNoDelay(true);
      socket.write(whole.subarray(0, cut));
      // The server reads the first piece before the rest is sent.
      await new Promise((resolve) => setTimeout(resolve, 50));
      const answer = exchange(socket, '');
      socket.write(whole.subarray(cut));
      expect(await answer).toContain('Read.');
    } finally {
      socket.destroy();
    }
    const heard = server.requests.filter((entry) => entry.url.startsWith('/split/')).map((entry) => entry.body?.messages?.[0]?.content);
    expect(heard).toEqual([text]);
  });
});
