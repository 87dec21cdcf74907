// @vitest-environment node
// A message queued behind a browser chat's turn whose start is refused: the moment the queue sends
// it, the user starts the chat's turn in another tab of the folder. As the desktop's queue does, the
// page takes the message back to the head of the chat's queue (and of the kept queue) with the reason
// it shows as "Not sent: …", sends nothing to the model and leaves the composer alone; it sends the
// message again only once that other tab's turn is over, and then its turn runs and saves it.
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';

import { threadFeedItems } from '../../../src/feed/feedStore';
import { loadKeptQueue } from '../../../src/history/keptQueues';
import { pageHistory } from '../../../src/history/pageHistory';
import { defaultSettings } from '../../../src/llm/settingsRecord';
import type { LlmSettings } from '../../../src/llm/types';
import { copyNameOf } from '../../../src/threads/historyNews';
import { onRewoundMessage } from '../../../src/threads/rewoundMessages';
import { setThreadState } from '../../../src/threads/threadStore';
import { createBrowserChatRuntime, QUEUED_RUNNING_ELSEWHERE, RUNNING_ELSEWHERE } from '../../../src/turn/browser/browserChatRuntime';
import { keepBrowserQueuedSends } from '../../../src/turn/browser/browserQueuedSends';
import { queuedSendsFor } from '../../../src/turn/queuedSends';
import { startHistoryEngine } from '../../history/historyFileRows';
import { delta, sse, startLocalProvider, type LocalProvider, type Script } from '../../llm/client/localProvider';
import { memoryFolder } from '../../support/memoryDirectory';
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
  const entry = { id: 'local', label: 'Local', endpoint: `${server.base}/refused/v1/chat/completions`, modelsEndpoint: '', apiKey: '', model: 'scripted' };
  return { ...defaultSettings(), provider: 'openai_compatible', model: 'scripted', customProvider: entry, customProviders: [entry] };
}

const answer = (text: string): Script => ({ events: [delta({ role: 'assistant', content: '' }), delta({ content: text }), sse({ choices: [{ delta: {}, finish_reason: 'stop' }] })] });
const userTexts = async (copy: unknown) =>
  ((await pageHistory.loadIndex(copy)).threads.find((thread) => thread.id === CHAT)?.turns ?? []).map((turn) => (turn.userMessage as { content?: string } | undefined)?.content);
const asked = () => server.requests.filter((request) => request.url.startsWith('/refused/')).length;

describe('a queued browser message whose start is refused', () => {
  it('goes back to the head of its queue with the reason, and goes again once the turn that kept it is over', async () => {
    const copy = await memoryFolder('proj', { '.WorkspaceBrain/chats/threads/chat-1/': '' });
    setThreadState((s) => ({ ...s, threads: [{ id: CHAT, title: 'Queue', turns: [] }] }), { immediate: true });
    server.script('refused', answer('First.'), answer('Second.'));
    const rewound = vi.fn();
    const stopRewound = onRewoundMessage(CHAT, rewound);
    const runtime = createBrowserChatRuntime({ settings, workspace: () => null, projectName: () => 'proj', isYolo: () => false, home: () => ({ copy, isOpen: () => true }) });
    // The other tab: the user starts the chat's turn there just as this page's queue has looked at where the
    // chat's turn runs (nowhere) and takes its message off the kept queue to send it.
    const turnLock = `quorvex-turn:${copyNameOf(copy)}:${CHAT}`;
    const claimLock = `quorvex-queue-claim:${copyNameOf(copy)}:${CHAT}`;
    let otherTurnEnds: (() => void) | null = null;
    const look = pages.locks.query.bind(pages.locks);
    const looks = vi.spyOn(pages.locks, 'query').mockImplementation(async () => {
      const seen = await look();
      if (!otherTurnEnds && seen.held.some((lock) => lock.name === claimLock) && !seen.held.some((lock) => lock.name === turnLock)) {
        void pages.locks.request(turnLock, {}, () => new Promise<void>((done) => (otherTurnEnds = done)));
      }
      return seen;
    });
    // Each refused start is logged once: the count of starts tried and refused.
    const warned = vi.spyOn(console, 'warn');
    const refusals = () => warned.mock.calls.filter((call) => String(call[0]).includes('was refused')).length;
    pages.keep(keepBrowserQueuedSends({ copy: () => copy, onCopyChange: () => () => {}, send: (message) => runtime.sendMessage(message) }));

    runtime.enqueueMessage({ chatId: CHAT, text: 'run', images: [] });
    runtime.enqueueMessage({ chatId: CHAT, text: 'second', images: [] });
    // Turn 1 runs; once it ends the queue sends "second", which the other tab's turn keeps from starting.
    await vi.waitFor(() => expect(queuedSendsFor(CHAT)[0]?.refusal).toBe(QUEUED_RUNNING_ELSEWHERE), WAIT);
    expect(refusals()).toBe(1);
    expect(queuedSendsFor(CHAT).map((entry) => entry.content)).toEqual(['second']);
    await vi.waitFor(async () => expect((await loadKeptQueue(copy, CHAT)).map((entry) => entry.content)).toEqual(['second']), WAIT);
    expect(await userTexts(copy)).toEqual(['run']);
    expect(asked()).toBe(1);
    // Neither the chat nor the composer took it as a message typed now.
    expect(rewound).not.toHaveBeenCalled();
    expect(threadFeedItems(CHAT).some((item) => item.content === RUNNING_ELSEWHERE)).toBe(false);

    // While the other tab's turn runs, the page looks at the folder's turns again and again, and sends nothing.
    const looked = looks.mock.calls.length;
    await vi.waitFor(() => expect(looks.mock.calls.length).toBeGreaterThanOrEqual(looked + 3), WAIT);
    expect(refusals()).toBe(1);
    expect(asked()).toBe(1);
    expect(queuedSendsFor(CHAT)[0]?.refusal).toBe(QUEUED_RUNNING_ELSEWHERE);

    // That turn over, the message goes: its turn runs here and saves it, and no queue keeps it any more.
    otherTurnEnds!();
    await vi.waitFor(async () => expect(await userTexts(copy)).toEqual(['run', 'second']), WAIT);
    await vi.waitFor(() => expect(runtime.chatStatus(CHAT)).toBe('idle'), WAIT);
    expect(refusals()).toBe(1);
    expect(queuedSendsFor(CHAT)).toEqual([]);
    await vi.waitFor(async () => expect(await loadKeptQueue(copy, CHAT)).toEqual([]), WAIT);
    expect(asked()).toBe(2);
    stopRewound();
  });

  it('still hands a message typed now back to the composer when the chat runs in another tab', async () => {
    const copy = await memoryFolder('proj', { '.WorkspaceBrain/chats/threads/chat-1/': '' });
    setThreadState((s) => ({ ...s, threads: [{ id: CHAT, title: 'Queue', turns: [] }] }), { immediate: true });
    const rewound = vi.fn();
    const stopRewound = onRewoundMessage(CHAT, rewound);
    const runtime = createBrowserChatRuntime({ settings, workspace: () => null, projectName: () => 'proj', isYolo: () => false, home: () => ({ copy, isOpen: () => true }) });
    const before = asked();
    let otherTurnEnds = () => {};
    void pages.locks.request(`quorvex-turn:${copyNameOf(copy)}:${CHAT}`, {}, () => new Promise<void>((done) => (otherTurnEnds = done)));
    await expect(runtime.sendMessage({ chatId: CHAT, text: 'typed', images: [] })).resolves.toBeUndefined();
    expect(rewound).toHaveBeenCalledTimes(1);
    expect(threadFeedItems(CHAT).some((item) => item.content === RUNNING_ELSEWHERE)).toBe(true);
    // Sent off the queue instead, the same refusal rejects with the reason its queue shows.
    await expect(runtime.sendMessage({ chatId: CHAT, text: 'queued', images: [], queuedKey: 'k-1' })).rejects.toThrow(QUEUED_RUNNING_ELSEWHERE);
    expect(rewound).toHaveBeenCalledTimes(1);
    expect(asked()).toBe(before);
    otherTurnEnds();
    stopRewound();
  });
});
