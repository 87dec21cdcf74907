// A message sent through the browser edition's chat runtime posts "browser_message_sent" to the
// analytics service (once a day per install), with the identity and the app facts of the web page.
// The model and the analytics service are real servers on 127.0.0.1.
import { createServer, type Server } from 'node:http';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';

import { resetThreadFeedsForTests } from '../../src/feed/feedStore';
import { resetGeneratingChatsForTests } from '../../src/lanes/generatingChats';
import { defaultSettings } from '../../src/llm/settingsRecord';
import type { LlmSettings } from '../../src/llm/types';
import { resetThreadStoreForTests } from '../../src/threads/threadStore';
import { createBrowserChatRuntime } from '../../src/turn/browser/browserChatRuntime';
import { delta, sse, startLocalProvider, type LocalProvider } from '../llm/client/localProvider';

let model: LocalProvider;
let analytics: Server;
let analyticsBase = '';
const events: any[] = [];

beforeAll(async () => {
  model = await startLocalProvider();
  analytics = createServer((request, response) => {
    let raw = '';
    request.on('data', (chunk) => (raw += chunk));
    request.on('end', () => {
      if (request.url === '/api/analytics/event') events.push(JSON.parse(raw));
      // A fresh connection for each event: a kept one may be closed by the server's idle timer just as the page reuses it.
      response.writeHead(200, { 'content-type': 'application/json', connection: 'close' });
      response.end('{"ok":true}');
    });
  });
  await new Promise<void>((resolve) => analytics.listen(0, '127.0.0.1', resolve));
  const address = analytics.address();
  analyticsBase = `http://127.0.0.1:${typeof address === 'object' && address ? address.port : 0}`;
});
afterAll(async () => {
  await model.close();
  await new Promise<void>((resolve) => analytics.close(() => resolve()));
});

beforeEach(() => {
  localStorage.clear();
  events.length = 0;
  resetThreadFeedsForTests();
  resetThreadStoreForTests();
  resetGeneratingChatsForTests();
  (window as any).__QUORVEX__ = { metadata: { analyticsUrl: analyticsBase } };
  vi.useFakeTimers({ toFake: ['Date'] });
});
afterEach(() => {
  vi.useRealTimers();
  delete (window as any).__QUORVEX__;
});

function settings(): LlmSettings {
  const entry = { id: 'local', label: 'Local', endpoint: `${model.base}/chat/v1/chat/completions`, modelsEndpoint: '', apiKey: '', model: 'scripted' };
  return { ...defaultSettings(), provider: 'openai_compatible', model: 'scripted', customProvider: entry, customProviders: [entry] };
}

const answer = () => ({ events: [delta({ role: 'assistant', content: 'Done.' }), sse({ choices: [{ delta: {}, finish_reason: 'stop' }] })] });

describe('"browser_message_sent"', { timeout: 60000 }, () => {
  it.each([
    { name: 'two messages on one day', sends: ['2026-03-02T09:00:00Z', '2026-03-02T17:00:00Z'], days: ['2026-03-02'] },
    { name: 'a message on each of two days', sends: ['2026-03-02T09:00:00Z', '2026-03-03T09:00:00Z'], days: ['2026-03-02', '2026-03-03'] },
  ])('$name post the event for $days', async ({ sends, days }) => {
    const chat = createBrowserChatRuntime({ settings, workspace: () => null, projectName: () => 'shop', isYolo: () => false });
    for (const [index, at] of sends.entries()) {
      vi.setSystemTime(new Date(at));
      model.script('chat', answer());
      await chat.sendMessage({ chatId: `c${index}`, text: 'Ship it.', images: [] });
      // The event is posted beside the turn; the next message waits until the service heard this one.
      await vi.waitFor(() => expect(events.length).toBe(days.filter((day) => day <= at.slice(0, 10)).length), { timeout: 20000 });
    }
    expect(events.map((event) => event.day)).toEqual(days);
    for (const event of events) {
      expect(event).toMatchObject({
        eventType: 'browser_message_sent',
        identity: { activeKeyHash: null, hasOpenRouterKey: false },
        app: { platform: null, workspaceMode: 'browser', hasWorkspace: false, appSurface: 'web', desktopVersion: null },
      });
      expect(event.clientCreatedAt.slice(0, 10)).toBe(event.day);
      expect(event.identity.anonymousInstallId).toMatch(/^anon_/);
    }
  });

  it('is not posted for a message with nothing in it', async () => {
    const chat = createBrowserChatRuntime({ settings, workspace: () => null, projectName: () => 'shop', isYolo: () => false });
    vi.setSystemTime(new Date('2026-03-02T09:00:00Z'));
    await chat.sendMessage({ chatId: 'c1', text: '   ', images: [] });
    model.script('chat', answer());
    await chat.sendMessage({ chatId: 'c1', text: 'Now.', images: [] });
    await vi.waitFor(() => expect(events).toHaveLength(1), { timeout: 20000 });
    expect(events[0]).toMatchObject({ eventType: 'browser_message_sent', day: '2026-03-02' });
  });
});
