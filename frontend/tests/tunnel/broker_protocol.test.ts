// @vitest-environment node
// The phone's broker messages and timing rules.
import { afterEach, describe, expect, it, vi } from 'vitest';

import { brokerOriginFor, brokerSocketUrl, tunnelPageHref, tunnelStatusUrl } from '../../src/tunnel/brokerAddress';
import {
  commandMessage,
  commandTimeoutMs,
  heartbeatFromAck,
  helloMessage,
  readBrokerMessage,
  reconnectDelayMs,
  stamp,
  tabScope,
  TAB_SCOPE_KEY,
} from '../../src/tunnel/brokerProtocol';
import { PendingCommands } from '../../src/tunnel/pendingCommands';

const identity = { tunnelId: 'tun-1', clientId: 'browser-abc', tabScope: 'tab-1-x' };

describe('messages to the broker', () => {
  it('stamps every message with v 1 and createdAt in whole milliseconds', () => {
    expect(stamp({ type: 'ping', tunnelId: 't' }, 1700000000123.7)).toEqual({ type: 'ping', tunnelId: 't', v: 1, createdAt: 1700000000123 });
  });

  it('says hello as a browser, leaving out an empty broker secret', () => {
    expect(helloMessage(identity)).toEqual({
      type: 'hello',
      role: 'browser',
      tunnelId: 'tun-1',
      clientId: 'browser-abc',
      tabScope: 'tab-1-x',
      stripCwd: false,
      protocolVersion: 1,
    });
    expect(helloMessage({ ...identity, brokerSecret: 's3' }).brokerSecret).toBe('s3');
  });

  it('sends a command with its fields, the context and who sent it', () => {
    const message = commandMessage(identity, 'm-1', 'host_chat_turn_start', { threadId: 'chat-9', text: 'hi' }, { windowLabel: 'main', workspaceRootPath: '/w', threadId: 'other' }, 42);
    expect(message).toEqual({
      type: 'command',
      tunnelId: 'tun-1',
      clientId: 'browser-abc',
      messageId: 'm-1',
      payload: {
        type: 'host_chat_turn_start',
        threadId: 'chat-9',
        text: 'hi',
        windowLabel: 'main',
        workspaceRootPath: '/w',
        tabScope: 'tab-1-x',
        messageId: 'm-1',
        clientId: 'browser-abc',
        timestamp: 42,
      },
    });
  });

  it('makes the tab scope once per tab and falls back when storage fails', () => {
    const store = new Map<string, string>();
    const storage = { getItem: (key: string) => store.get(key) ?? null, setItem: (key: string, value: string) => void store.set(key, value) } as Storage;
    const first = tabScope(() => storage, 1234);
    expect(first).toMatch(/^tab-1234-[0-9a-z]+$/);
    expect(tabScope(() => storage, 9999)).toBe(first);
    expect(store.get(TAB_SCOPE_KEY)).toBe(first);
    expect(tabScope(() => { throw new Error('denied'); })).toBe('__workspace__');
    expect(tabScope(() => null)).toBe('__workspace__');
  });
});

describe('timing', () => {
  it.each([
    [{ payload: { heartbeatIntervalMs: 2000 } }, 5000],
    [{ payload: { heartbeatIntervalMs: 60000 } }, 60000],
    [{ payload: { heartbeatIntervalMs: '20000' } }, 15000],
    [{ payload: { heartbeatIntervalMs: -1 } }, 15000],
    [{}, 15000],
  ])('pings at the interval the hello_ack asks, at least 5 s (%j)', (ack, expected) => {
    expect(heartbeatFromAck(ack)).toBe(expected);
  });

  it('backs off reconnects as min(30000, 750 * 2^min(n-1, 6))', () => {
    expect([1, 2, 3, 4, 5, 6, 7, 8, 20].map(reconnectDelayMs)).toEqual([750, 1500, 3000, 6000, 12000, 24000, 30000, 30000, 30000]);
  });

  it('gives every command 60 s except those that wait on the desktop', () => {
    expect(commandTimeoutMs('read_files')).toBe(60000);
    expect(commandTimeoutMs('execute')).toBeNull();
    expect(commandTimeoutMs('terminal_await_completion')).toBeNull();
  });
});

describe('answers from the broker', () => {
  afterEach(() => vi.useRealTimers());

  it('reads the hello_ack, events and responses', () => {
    expect(readBrokerMessage('{"type":"hello_ack","payload":{"connected":false,"cliOnline":true,"heartbeatIntervalMs":7000}}')).toEqual({ kind: 'hello_ack', connected: true, heartbeatMs: 7000 });
    expect(readBrokerMessage('{"type":"hello_ack","payload":{"connected":false}}')).toMatchObject({ connected: false });
    expect(readBrokerMessage('{"type":"event","event":"presence","payload":{"online":true}}')).toEqual({ kind: 'event', event: 'presence', payload: { online: true } });
    expect(readBrokerMessage('{"type":"response","messageId":"m","payload":{"type":"done","text":"ok","extra":{"a":1}}}')).toEqual({ kind: 'response', messageId: 'm', payloadType: 'done', text: 'ok', extra: { a: 1 } });
    expect(readBrokerMessage('not json')).toBeNull();
  });

  it('appends output, settles on done or error, and times out after 60 s', async () => {
    vi.useFakeTimers();
    const pending = new PendingCommands();
    const pieces: string[] = [];
    const streamed = pending.add('a', null, (piece) => pieces.push(piece));
    pending.answer('a', 'output', 'one ', null);
    pending.answer('a', 'output', 'two', null);
    pending.answer('a', 'done', '', { exitCode: 0 });
    await expect(streamed).resolves.toEqual({ text: 'one two', extra: { exitCode: 0 } });
    expect(pieces).toEqual(['one ', 'two']);

    const refused = pending.add('b', 60000);
    pending.answer('b', 'error', 'path is required', null);
    await expect(refused).rejects.toThrow('path is required');

    const silent = pending.add('c', commandTimeoutMs('read_files'));
    const failed = expect(silent).rejects.toThrow('Timed out after 60s');
    vi.advanceTimersByTime(59999);
    expect(pending.has('c')).toBe(true);
    vi.advanceTimersByTime(1);
    await failed;
    expect(pending.size).toBe(0);
    expect(pending.answer('c', 'done', 'late', null)).toBe(false);
  });
});

describe('addresses', () => {
  it('finds the broker at the page origin or the broker parameter', () => {
    expect(brokerOriginFor('http://127.0.0.1:9000/remote?tunnel=t')).toBe('http://127.0.0.1:9000');
    expect(brokerOriginFor('https://rc.example/rc?broker=wss%3A%2F%2Fbroker.example%3A8443%2Fx')).toBe('https://broker.example:8443');
    expect(brokerOriginFor('https://rc.example/rc?broker=javascript%3Aalert(1)')).toBeNull();
    expect(brokerSocketUrl('https://broker.example:8443')).toBe('wss://broker.example:8443/v1/tunnel/browser');
    expect(brokerSocketUrl('http://127.0.0.1:9000')).toBe('ws://127.0.0.1:9000/v1/tunnel/browser');
    expect(tunnelStatusUrl('http://127.0.0.1:9000', 'a b')).toBe('http://127.0.0.1:9000/v1/tunnel/status?tunnelId=a+b');
    expect(tunnelPageHref('http://h/remote?broker=http%3A%2F%2Fb', 'tun 1')).toBe('/remote?broker=http%3A%2F%2Fb&tunnel=tun+1');
  });
});
