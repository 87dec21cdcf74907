// @vitest-environment node
// A browser turn with a context budget fits the stored conversation into it
// by the o200k tokenizer's counts, also when it is the page's first turn and
// nothing has loaded the tokenizer yet; a turn without a budget sends the
// whole conversation. Each case starts from fresh modules, as a page that
// has just opened does, against a scripted chat completions server on 127.0.0.1.
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';

import type { LlmSettings } from '../../../src/llm/types';
import { delta, sse, startLocalProvider, type LocalProvider } from '../../llm/client/localProvider';

let server: LocalProvider;
let lane = 0;

beforeAll(async () => {
  server = await startLocalProvider();
});
afterAll(() => server.close());
beforeEach(() => {
  vi.resetModules();
  lane += 1;
});

const storedTurn = (id: string, text: string) => ({
  id,
  userMessage: { content: text },
  rawEvents: [
    { id: `${id}:user`, type: 'message', role: 'user', content: text, createdAt: '2026-01-01T00:00:00.000Z' },
    { id: `${id}:text`, type: 'message', role: 'assistant', content: 'Noted.', createdAt: '2026-01-01T00:00:01.000Z' },
  ],
  startedAt: '2026-01-01T00:00:00.000Z',
  completedAt: '2026-01-01T00:00:01.000Z',
  tokenUsage: { prompt: 0, completion: 0, total: 0 },
  toolCount: 0,
  model: 'scripted',
  metadata: { status: 'turn_complete' },
});

// An old turn whose length says the opposite of its o200k count: 6,000 'ꙮ' are about 1,700 tokens by
// length and 18,000 by the tokenizer; 3,000 times " understanding" about 12,000 by length and 3,000 by it.
describe('a browser turn with a context budget', { timeout: 60000 }, () => {
  it.each([
    ['drops an old turn the tokenizer counts over the budget', 'ꙮ'.repeat(6000), 10000, false],
    ['keeps an old turn the tokenizer counts within the budget', ' understanding'.repeat(3000), 10000, true],
    ['sends every turn without a budget', 'ꙮ'.repeat(6000), null, true],
  ])('%s, on the first turn', async (_case, oldText, budget, kept) => {
    const name = `budget${lane}`;
    const { defaultSettings } = await import('../../../src/llm/settingsRecord');
    const { setThreadState, getThreadState } = await import('../../../src/threads/threadStore');
    const { createBrowserChatRuntime } = await import('../../../src/turn/browser/browserChatRuntime');
    const entry = { id: 'local', label: 'Local', endpoint: `${server.base}/${name}/v1/chat/completions`, modelsEndpoint: '', apiKey: '', model: 'scripted' };
    const settings: LlmSettings = { ...defaultSettings(), provider: 'openai_compatible', model: 'scripted', customProvider: entry, customProviders: [entry], maxContextTokens: budget };
    const thread = { id: 'c1', title: 'Old', summary: '', tags: [], status: 'active', model: 'scripted', ledger: [], createdAt: '2026-01-01T00:00:00.000Z', turns: [storedTurn('t1', oldText), storedTurn('t2', 'Second.')] };
    setThreadState({ ...getThreadState(), threads: [thread], activeThreadId: 'c1', activeThread: thread } as never);
    server.script(name, { events: [delta({ role: 'assistant', content: 'Done.' }), sse({ choices: [{ delta: {}, finish_reason: 'stop' }] })] });
    const chat = createBrowserChatRuntime({ settings: () => settings, workspace: () => null, projectName: () => 'shop', isYolo: () => false }, { wait: async () => {} });
    await chat.sendMessage({ chatId: 'c1', text: 'Third.', images: [] });
    const [body] = server.requests.filter((request) => request.url.startsWith(`/${name}/`)).map((request) => request.body);
    const users = body.messages.filter((message: { role: string }) => message.role === 'user').map((message: { content: string }) => message.content);
    expect(users).toEqual(kept ? [oldText, 'Second.', 'Third.'] : ['Second.', 'Third.']);
  });
});
