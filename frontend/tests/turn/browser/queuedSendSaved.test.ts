// @vitest-environment node
// A message queued behind a browser chat's running turn, sent by the chat
// runtime once that turn ends, against a local model server: its turn saves
// it in the folder's history and lets its note go, so the next page on the
// folder (after a reload) neither queues nor sends it again.
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';

import { localKeysStartingWith } from '../../../src/core/storage';
import { loadKeptQueue } from '../../../src/history/keptQueues';
import { pageHistory } from '../../../src/history/pageHistory';
import { defaultSettings } from '../../../src/llm/settingsRecord';
import type { LlmSettings } from '../../../src/llm/types';
import { setThreadState } from '../../../src/threads/threadStore';
import { createBrowserChatRuntime } from '../../../src/turn/browser/browserChatRuntime';
import { keepBrowserQueuedSends } from '../../../src/turn/browser/browserQueuedSends';
import { startHistoryEngine } from '../../history/historyFileRows';
import { delta, sse, startLocalProvider, type LocalProvider, type Script } from '../../llm/client/localProvider';
import { memoryFolder } from '../../support/memoryDirectory';
import { enterPage, mortalView } from '../../support/pageLocks';
import { queuePagesEachTest } from '../../support/queuePages';

const CHAT = 'chat-1';
const WAIT = { timeout: 20000 };
let server: LocalProvider;
const pages = queuePagesEachTest();

beforeAll(async () => {
  server = await startLocalProvider();
  await startHistoryEngine();
});
afterAll(() => server.close());

function settings(): LlmSettings {
  const entry = { id: 'local', label: 'Local', endpoint: `${server.base}/queued/v1/chat/completions`, modelsEndpoint: '', apiKey: '', model: 'scripted' };
  return { ...defaultSettings(), provider: 'openai_compatible', model: 'scripted', customProvider: entry, customProviders: [entry] };
}

const answer = (text: string, pauseMs = 0): Script => ({
  events: [delta({ role: 'assistant', content: '' }), { pauseMs }, delta({ content: text }), sse({ choices: [{ delta: {}, finish_reason: 'stop' }] })],
});
const userTexts = async (copy: unknown) =>
  ((await pageHistory.loadIndex(copy)).threads.find((thread) => thread.id === CHAT)?.turns ?? []).map((turn) => (turn.userMessage as { content?: string } | undefined)?.content);

/** A page on the folder with its chat runtime and the kept queue wired as the browser edition wires them. */
function page(copy: unknown) {
  const runtime = createBrowserChatRuntime({ settings, workspace: () => null, projectName: () => 'proj', isYolo: () => false, home: () => ({ copy, isOpen: () => true }) });
  pages.keep(keepBrowserQueuedSends({ copy: () => copy, onCopyChange: () => () => {}, send: (send) => runtime.sendMessage(send) }));
  return runtime;
}

describe('a queued message sent by the browser chat runtime', () => {
  it('is in the history once its turn saved it, and a reload neither queues nor sends it again', async () => {
    const copy = await memoryFolder('proj', { '.WorkspaceBrain/chats/threads/chat-1/': '' });
    setThreadState((s) => ({ ...s, threads: [{ id: CHAT, title: 'Queue', turns: [] }] }), { immediate: true });
    server.script('queued', answer('First.', 300), answer('Second.'));
    const held = mortalView(copy, enterPage(pages.locks));
    const one = page(held.view);
    one.enqueueMessage({ chatId: CHAT, text: 'run', images: [] });
    one.enqueueMessage({ chatId: CHAT, text: 'second', images: [] });
    await vi.waitFor(async () => expect(await userTexts(copy)).toEqual(['run', 'second']), WAIT);
    await vi.waitFor(() => expect(one.chatStatus(CHAT)).toBe('idle'), WAIT);
    expect(localKeysStartingWith('quorvex-queue-sending:')).toEqual([]);
    expect(await loadKeptQueue(copy, CHAT)).toEqual([]);
    const asked = server.requests.length;

    held.kill();
    pages.reload();
    enterPage(pages.locks);
    const after = page(copy);
    await new Promise((done) => setTimeout(done, 700));
    expect(after.chatStatus(CHAT)).toBe('idle');
    expect(server.requests.length).toBe(asked);
    expect(await userTexts(copy)).toEqual(['run', 'second']);
    expect(await loadKeptQueue(copy, CHAT)).toEqual([]);
  });
});
