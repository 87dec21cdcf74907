// The start events against a real analytics service on 127.0.0.1: the throttle
// marks, the first open kept for a later start after a failed send, the body
// posted, and nothing sent without a service address.
import { createServer, type Server } from 'node:http';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';

import { analyticsIdentity } from '../../src/analytics/identity';
import { recordBrowserMessageSent, sendAnalyticsEvent, sendStartEvents } from '../../src/analytics/lifecycleEvents';
import { FIRST_OPEN_KEY } from '../../src/analytics/throttle';

interface Answer {
  status: number;
  body: unknown;
}

let server: Server;
let base = '';
const received: any[] = [];
const answers: Answer[] = [];

beforeAll(async () => {
  server = createServer((request, response) => {
    let raw = '';
    request.on('data', (chunk) => (raw += chunk));
    request.on('end', () => {
      received.push({ url: request.url, body: JSON.parse(raw) });
      const answer = answers.shift() ?? { status: 200, body: { ok: true } };
      response.writeHead(answer.status, { 'content-type': 'application/json', connection: 'close' });
      response.end(JSON.stringify(answer.body));
    });
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const address = server.address();
  base = `http://127.0.0.1:${typeof address === 'object' && address ? address.port : 0}`;
});
afterAll(() => new Promise<void>((resolve) => server.close(() => resolve())));

function webPage(analyticsUrl: string | null) {
  (window as any).__QUORVEX__ = { metadata: { analyticsUrl } };
}
function desktopPage(analyticsUrl: string | null) {
  (window as any).__QUORVEX__ = {
    metadata: { analyticsUrl },
    core: { invoke: async (cmd: string) => (cmd === 'vantor_desktop_platform' ? 'linux' : cmd === 'plugin:app|version' ? '1.4.0' : null) },
  };
}
const sentTypes = () => received.map((request) => request.body.eventType);

beforeEach(() => {
  localStorage.clear();
  received.length = 0;
  answers.length = 0;
  vi.useFakeTimers({ toFake: ['Date'] });
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  delete (window as any).__QUORVEX__;
});

describe('start events', () => {
  it.each([
    { name: 'two starts 10 minutes apart on one day', starts: ['2026-03-02T09:00:00Z', '2026-03-02T09:10:00Z'], sent: 1 },
    { name: 'two starts 31 minutes apart on one day', starts: ['2026-03-02T09:00:00Z', '2026-03-02T09:31:00Z'], sent: 2 },
    { name: 'two starts on two days', starts: ['2026-03-02T09:00:00Z', '2026-03-03T09:00:00Z'], sent: 2 },
  ])('$name send "app_opened" $sent time(s)', async ({ starts, sent }) => {
    webPage(base);
    for (const at of starts) {
      vi.setSystemTime(new Date(at));
      await sendStartEvents();
    }
    expect(sentTypes()).toEqual(Array(sent).fill('app_opened'));
  });

  it('posts the event with the identity and app facts, the key hash always null', async () => {
    desktopPage(`${base}/`);
    vi.setSystemTime(new Date('2026-03-02T09:00:00Z'));
    await sendStartEvents();
    expect(received.map((request) => request.url)).toEqual(['/api/analytics/event', '/api/analytics/event']);
    const [opened, firstOpen] = received.map((request) => request.body);
    expect(opened).toMatchObject({
      eventType: 'app_opened',
      clientCreatedAt: '2026-03-02T09:00:00.000Z',
      day: '2026-03-02',
      identity: { activeKeyHash: null, hasOpenRouterKey: false },
      app: { platform: 'linux', workspaceMode: 'browser', hasWorkspace: false, appSurface: 'desktop', desktopVersion: '1.4.0' },
    });
    expect(opened.identity.anonymousInstallId).toMatch(/^anon_/);
    expect(firstOpen.eventType).toBe('desktop_first_open');
    expect(firstOpen.identity.anonymousInstallId).toBe(opened.identity.anonymousInstallId);
  });

  it('sends "desktop_first_open" again on a later start when the first send failed, then never again', async () => {
    desktopPage(base);
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    answers.push({ status: 200, body: {} }, { status: 503, body: { error: 'service resting' } });
    vi.setSystemTime(new Date('2026-03-02T09:00:00Z'));
    await sendStartEvents();
    expect(localStorage.getItem(FIRST_OPEN_KEY)).toBeNull();
    expect(warn).toHaveBeenCalledWith('[analytics] lifecycle event not recorded:', new Error('service resting'));

    vi.setSystemTime(new Date('2026-03-02T09:05:00Z'));
    await sendStartEvents();
    vi.setSystemTime(new Date('2026-03-03T09:05:00Z'));
    await sendStartEvents();
    expect(sentTypes()).toEqual(['app_opened', 'desktop_first_open', 'desktop_first_open', 'app_opened']);
    expect(localStorage.getItem(FIRST_OPEN_KEY)).not.toBeNull();
  });

  it('names the status when the service answers an error without a reason', async () => {
    webPage(base);
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    answers.push({ status: 500, body: [] });
    expect(await sendAnalyticsEvent('app_opened')).toBe(false);
    expect(warn).toHaveBeenCalledWith('[analytics] lifecycle event not recorded:', new Error('Analytics failed with 500'));
  });

  it('sends "browser_message_sent" once a day', async () => {
    webPage(base);
    vi.setSystemTime(new Date('2026-03-02T09:00:00Z'));
    expect(await sendAnalyticsEvent('browser_message_sent')).toBe(true);
    expect(await sendAnalyticsEvent('browser_message_sent')).toBe(false);
    expect(await sendAnalyticsEvent('browser_message_sent', { force: true })).toBe(true);
    expect(sentTypes()).toEqual(['browser_message_sent', 'browser_message_sent']);
  });
});

describe('the desktop version', () => {
  // The shell's application interface answers `plugin:app|version`; anything but a version text is no version.
  it.each([
    { name: 'the version the shell names', answer: async () => '0.4.79', desktopVersion: '0.4.79' },
    { name: 'an empty answer', answer: async () => '', desktopVersion: null },
    { name: 'an answer that is no text', answer: async () => 479, desktopVersion: null },
    { name: 'a failed call', answer: async () => Promise.reject(new Error('no app interface')), desktopVersion: null },
  ])('$name gives desktopVersion $desktopVersion', async ({ answer, desktopVersion }) => {
    (window as any).__QUORVEX__ = {
      metadata: { analyticsUrl: base },
      core: { invoke: async (cmd: string) => (cmd === 'plugin:app|version' ? answer() : cmd === 'vantor_desktop_platform' ? 'linux' : null) },
    };
    expect(await sendAnalyticsEvent('app_opened')).toBe(true);
    expect(received.at(-1)?.body.app).toMatchObject({ appSurface: 'desktop', platform: 'linux', desktopVersion });
  });
});

describe('without a service address', () => {
  it.each([
    null,
    '',
    '   ',
    'ftp://analytics.example',
    'javascript:alert(1)',
    'not an address',
    'http://analytics.example',
    'https://user:pw@analytics.example',
    'https://analytics.example/elsewhere',
  ])('no request leaves the page (%j)',
    async (analyticsUrl) => {
      const fetchSpy = vi.spyOn(globalThis, 'fetch');
      desktopPage(analyticsUrl);
      await sendStartEvents();
      recordBrowserMessageSent();
      webPage(analyticsUrl);
      await sendStartEvents();
      expect(await sendAnalyticsEvent('browser_message_sent', { force: true })).toBe(false);
      expect(fetchSpy).not.toHaveBeenCalled();
    },
  );

  it('leaves the page untouched without a shell object at all', async () => {
    const fetchSpy = vi.spyOn(globalThis, 'fetch');
    await sendStartEvents();
    expect(fetchSpy).not.toHaveBeenCalled();
  });
});

describe('identity', () => {
  it.each([
    { key: '', hasOpenRouterKey: false },
    { key: '  ', hasOpenRouterKey: false },
    { key: 'sk-or-v1-abc', hasOpenRouterKey: true },
  ])('key $key: hash null, has key $hasOpenRouterKey', ({ key, hasOpenRouterKey }) => {
    expect(analyticsIdentity(key)).toMatchObject({ activeKeyHash: null, hasOpenRouterKey });
  });

  it('keeps one install id, and has none when storage is unusable', () => {
    const first = analyticsIdentity('').anonymousInstallId;
    expect(first).toMatch(/^anon_/);
    expect(analyticsIdentity('').anonymousInstallId).toBe(first);
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('denied');
    });
    expect(analyticsIdentity('').anonymousInstallId).toBeNull();
  });
});
