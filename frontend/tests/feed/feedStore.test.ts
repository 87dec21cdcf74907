// @vitest-environment node
import { beforeEach, describe, expect, it } from 'vitest';

import { classifyItem, type FeedItem } from '../../src/feed/feedItem';
import {
  attachTurnUsage,
  hydrateThreadFeed,
  liveThreadFeedItems,
  resetThreadFeedsForTests,
  sealedThreadFeedItems,
  setGeneratingTest,
  setThreadActiveRun,
  settleTurnTools,
  subscribeThreadFeed,
  threadFeedItems,
  upsertThreadFeedItem,
  updateThreadFeedItem,
  upsertThreadFeedItems,
} from '../../src/feed/feedStore';
import { mergeJobs, mergeToolItems, readUsage, sumUsage } from '../../src/feed/itemMerge';
import { mergeFlights, readFlight } from '../../src/feed/mutationFlight';

const tick = () => new Promise<void>((resolve) => queueMicrotask(resolve));
const settle = async () => {
  await tick();
  await tick();
};

beforeEach(() => resetThreadFeedsForTests());

function tool(id: string, status: string, extra: Partial<FeedItem> = {}): FeedItem {
  return { id, type: 'tool', role: 'assistant', name: 'workspace.read_files', turnId: 't1', status, ...extra };
}

describe('classification', () => {
  it.each<[string, FeedItem, Partial<FeedItem>]>([
    ['a user message', { id: 'u', type: 'user', role: 'user', content: 'hi' }, { entryKind: 'user_message', lifecycle: 'sealed', visibility: 'both', presentation: 'message' }],
    ['a running tool', tool('a', 'running'), { entryKind: 'tool_activity', lifecycle: 'active', presentation: 'card' }],
    ['a done tool', tool('a', 'done'), { entryKind: 'tool_activity', lifecycle: 'sealed' }],
    ['streaming reasoning', { id: 'r', type: 'text', metadata: { liveKind: 'reasoning', streaming: true } }, { entryKind: 'reasoning', lifecycle: 'active', visibility: 'user', presentation: 'adornment' }],
    ['a system notice', { id: 's', type: 'system', role: 'system', content: 'x' }, { entryKind: 'architecture_notice', presentation: 'inline' }],
    ['a pending reply', { id: 'p', type: 'text', role: 'assistant', metadata: { pending: true } }, { entryKind: 'assistant_message', lifecycle: 'active' }],
    ['a specialty card', { id: 'c', type: 'system', metadata: { specialtyKind: 'roduzazed_session' } }, { entryKind: 'roduzazed_session', presentation: 'card' }],
    ['a given entry kind', { id: 'g', type: 'text', entryKind: 'custom', visibility: 'model' }, { entryKind: 'custom', visibility: 'model' }],
  ])('%s', (_name, item, expected) => {
    expect(classifyItem(item)).toMatchObject({ ...expected, revision: 0 });
  });

  it('raises the revision on each update', async () => {
    upsertThreadFeedItem('c1', { id: 'a', type: 'user', content: 'one' });
    upsertThreadFeedItem('c1', { id: 'a', type: 'user', content: 'two' });
    expect(threadFeedItems('c1')[0]).toMatchObject({ content: 'two', revision: 1 });
  });
});

describe('tool merges', () => {
  it.each<[string, string, string, string]>([
    // stored, incoming, merged status, whose result wins
    ['done', 'running', 'done', 'stored'],
    ['running', 'done', 'done', 'incoming'],
    ['error', 'done', 'done', 'incoming'],
    ['done', 'error', 'done', 'stored'],
    ['error', 'stopped', 'stopped', 'incoming'],
    ['running', 'running', 'running', 'incoming'],
    ['', 'running', 'running', 'incoming'],
  ])('%s then %s gives %s', (storedStatus, incomingStatus, merged, winner) => {
    const stored = tool('a', storedStatus, { result: 'stored result', label: 'Stored label' });
    const incoming = tool('a', incomingStatus, { result: 'incoming result', label: '' });
    const out = mergeToolItems(stored, incoming);
    expect(out.status).toBe(merged);
    expect(out.result).toBe(winner === 'stored' ? 'stored result' : 'incoming result');
    expect(out.label).toBe('Stored label');
  });

  it('takes the result from the other record when the primary has none, and clears the stream flags at a final status', () => {
    const stored = tool('a', 'running', { result: 'partial', metadata: { streamedToolStart: true, pending: true, mutationBatchPhase: 'x' } });
    const out = mergeToolItems(stored, tool('a', 'done'));
    expect(out.result).toBe('partial');
    expect(out.metadata).toMatchObject({ pending: false, streaming: false });
    expect(out.metadata).not.toHaveProperty('streamedToolStart');
    expect(out.metadata).not.toHaveProperty('mutationBatchPhase');
  });

  it('keeps the stored positions and copies the command into the arguments and the observation', () => {
    const stored = tool('a', 'running', { eventIndex: 4, turnOrdinal: 2, observation: { command: 'npm test', terminalIntent: 'verify_project' } });
    const out = mergeToolItems(stored, tool('a', 'done', { eventIndex: 9, args: {} }));
    expect(out).toMatchObject({ eventIndex: 4, turnOrdinal: 2, args: { command: 'npm test' } });
    expect(out.observation).toMatchObject({ command: 'npm test', terminalIntent: 'verify_project' });
  });

  it('combines the mutation flights of both records', () => {
    const stored = tool('a', 'running', { observation: { mutationFlight: { mutationFlightId: 'f', files: [{ path: 'src/a.ts', stage: 'opened' }] } } });
    const incoming = tool('a', 'done', {
      observation: { mutationFlight: { mutationFlightId: 'f', status: 'done', files: [{ path: 'src/a.ts', stage: 'applied' }, { path: 'src/b.ts', stage: 'applied' }] } },
    });
    const flight = mergeToolItems(stored, incoming).observation!.mutationFlight as { files: unknown[]; status: string };
    expect(flight.status).toBe('done');
    expect(flight.files).toEqual([
      { path: '/src/a.ts', stage: 'applied' },
      { path: '/src/b.ts', stage: 'applied' },
    ]);
  });

  it.each<[string, unknown[], unknown[], unknown[]]>([
    ['newer fields win', [{ id: 'j', status: 'running', answer: '' }], [{ id: 'j', status: 'completed', answer: 'yes' }], [{ id: 'j', status: 'completed', answer: 'yes' }]],
    ['older texts stay when the newer is empty', [{ id: 'j', question: 'Why?', status: 'running' }], [{ id: 'j', question: '', status: 'running' }], [{ id: 'j', question: 'Why?', status: 'running' }]],
    ['a finished job does not go back to running', [{ id: 'j', status: 'failed' }], [{ id: 'j', status: 'running' }], [{ id: 'j', status: 'failed' }]],
    ['keyed by question without an id', [{ question: 'A', status: 'queued' }], [{ question: 'A', status: 'running' }, { question: 'B' }], [{ question: 'A', status: 'running' }, { question: 'B' }]],
  ])('jobs: %s', (_name, older, newer, expected) => {
    expect(mergeJobs(older, newer)).toEqual(expected);
  });
});

describe('usage', () => {
  it.each<[string, unknown, unknown]>([
    ['a seal\u2019s usage, with its cost', { prompt_tokens: 10, completion_tokens: 5, total_tokens: 15, cached_tokens: 4, cost: 0.5 }, { prompt_tokens: 10, completion_tokens: 5, total_tokens: 15, cached_tokens: 4, fresh_prompt_tokens: 6, cost: 0.5 }],
    ['a loaded turn\u2019s usage, with no cost', { prompt_tokens: 3, completion_tokens: 2, total_tokens: 9, cached_tokens: 0, fresh_prompt_tokens: 3 }, { prompt_tokens: 3, completion_tokens: 2, total_tokens: 9, cached_tokens: 0, fresh_prompt_tokens: 3 }],
    ['a trace whose cost was no number', { prompt_tokens: 3, completion_tokens: 2, total_tokens: 5, cached_tokens: 1, cost: null }, { prompt_tokens: 3, completion_tokens: 2, total_tokens: 5, cached_tokens: 1, fresh_prompt_tokens: 2 }],
    ['no total given', { prompt_tokens: 3, completion_tokens: 2, total_tokens: 0, cached_tokens: 0 }, { prompt_tokens: 3, completion_tokens: 2, total_tokens: 5, cached_tokens: 0, fresh_prompt_tokens: 3 }],
    ['all zero', { prompt_tokens: 0, completion_tokens: 0, total_tokens: 0, cached_tokens: 0 }, null],
    ['not an object', 'x', null],
  ])('%s', (_name, raw, expected) => {
    expect(readUsage(raw)).toEqual(expected);
  });

  it.each<[string, unknown, RegExp]>([
    ['a camel-case spelling', { promptTokens: 3, completionTokens: 2, totalTokens: 5, cachedTokens: 0 }, /TokenUsage/],
    ['the provider\u2019s cached details', { prompt_tokens: 10, completion_tokens: 5, total_tokens: 15, cached_tokens: 0, prompt_tokens_details: { cached_tokens: 4 } }, /prompt_tokens_details/],
    ['no cached count', { prompt_tokens: 1, completion_tokens: 1, total_tokens: 2 }, /cached_tokens/],
  ])('%s is a usage the core never writes, told outside a production build', (_name, raw, told) => {
    expect(() => readUsage(raw)).toThrow(told);
  });

  it('sums field by field, with the cost when either side has one', () => {
    expect(sumUsage({ prompt_tokens: 1, completion_tokens: 1, total_tokens: 2, cached_tokens: 0 }, { prompt_tokens: 2, completion_tokens: 3, total_tokens: 5, cached_tokens: 0, cost: 1 })).toEqual({
      prompt_tokens: 3,
      completion_tokens: 4,
      total_tokens: 7,
      cached_tokens: 0,
      fresh_prompt_tokens: 3,
      cost: 1,
    });
  });

  it('attaches to the turn\u2019s last durable text with content', () => {
    upsertThreadFeedItems('c1', [
      { id: 'r1', type: 'text', role: 'assistant', turnId: 't1', content: 'first' },
      { id: 'r2', type: 'text', role: 'assistant', turnId: 't1', content: 'second' },
      { id: 'x', type: 'tool', turnId: 't1', status: 'done' },
    ]);
    attachTurnUsage('c1', 't1', { prompt_tokens: 2, completion_tokens: 1, total_tokens: 3, cached_tokens: 0 }, [{ model: 'm' }]);
    const [, second] = threadFeedItems('c1');
    expect(second.metadata).toMatchObject({ usage: { total_tokens: 3 }, modelCallTraces: [{ model: 'm' }] });
  });
});

describe('the store', () => {
  it('an update with the same signature and content notifies nobody', async () => {
    upsertThreadFeedItem('c1', { id: 'a', type: 'user', content: 'hello' });
    await settle();
    let calls = 0;
    subscribeThreadFeed('c1', () => (calls += 1));
    subscribeThreadFeed('c1', () => (calls += 1), 'sealed');
    upsertThreadFeedItem('c1', { id: 'a', type: 'user', content: 'hello' });
    await settle();
    expect(calls).toBe(0);
    upsertThreadFeedItem('c1', { id: 'a', type: 'user', content: 'hello!' });
    await settle();
    expect(calls).toBe(2);
  });

  it('a "running" update after the "done" of the same tool leaves it "done"', () => {
    upsertThreadFeedItem('c1', tool('a', 'done', { result: 'ok' }));
    upsertThreadFeedItem('c1', tool('a', 'running'));
    expect(threadFeedItems('c1')[0]).toMatchObject({ status: 'done', result: 'ok', lifecycle: 'sealed' });
  });

  it('appending to a feed of ten gives a list that begins with the same ten objects', async () => {
    upsertThreadFeedItems('c1', Array.from({ length: 10 }, (_, i) => ({ id: `i${i}`, type: 'text', content: `${i}` })));
    const before = threadFeedItems('c1');
    let heard: readonly FeedItem[] = [];
    subscribeThreadFeed('c1', () => (heard = threadFeedItems('c1')));
    upsertThreadFeedItem('c1', { id: 'i10', type: 'text', content: '10' });
    await settle();
    expect(heard).toHaveLength(11);
    for (let i = 0; i < 10; i += 1) expect(heard[i]).toBe(before[i]);
  });

  it('any number of updates within one task gives one notification per listener set', async () => {
    let all = 0;
    let live = 0;
    subscribeThreadFeed('c1', () => (all += 1));
    subscribeThreadFeed('c1', () => (live += 1), 'live');
    setThreadActiveRun('c1', 't1', 'm');
    for (let i = 0; i < 20; i += 1) upsertThreadFeedItem('c1', { id: 'r', type: 'text', turnId: 't1', content: `x${i}`, metadata: { streaming: true } });
    await settle();
    expect(live).toBe(1);
    expect(all).toBe(1);
  });

  it.each<[string, FeedItem, 'live' | 'sealed']>([
    ['a streaming reply of the run', { id: 'a', type: 'text', turnId: 't1', metadata: { streaming: true } }, 'live'],
    ['a tool of the run', tool('a', 'done'), 'live'],
    ['the run\u2019s user message', { id: 'a', type: 'user', role: 'user', turnId: 't1' }, 'sealed'],
    ['a system item of the run', { id: 'a', type: 'system', turnId: 't1' }, 'sealed'],
    ['a completed item of the run', { id: 'a', type: 'text', turnId: 't1', metadata: { turnCompletedAt: 1 } }, 'sealed'],
    ['an item of another turn', { id: 'a', type: 'text', turnId: 't0' }, 'sealed'],
  ])('%s is %s', (_name, item, part) => {
    setThreadActiveRun('c1', 't1');
    upsertThreadFeedItem('c1', item);
    expect((part === 'live' ? liveThreadFeedItems : sealedThreadFeedItems)('c1').map((i) => i.id)).toEqual(['a']);
  });

  it('a sealed assistant message keeps its content', () => {
    upsertThreadFeedItem('c1', { id: 'a', type: 'text', role: 'assistant', content: 'final', metadata: { streaming: false } });
    upsertThreadFeedItem('c1', { id: 'a', type: 'text', role: 'assistant', content: 'late', metadata: { usage: { prompt_tokens: 1, completion_tokens: 0, total_tokens: 1, cached_tokens: 0 } } });
    expect(threadFeedItems('c1')[0]).toMatchObject({ content: 'final', metadata: { usage: { prompt_tokens: 1 } } });
  });

  it('a final tool result retires the running streamed start of the same call', () => {
    upsertThreadFeedItem('c1', tool('stream-tool-0', 'running', { metadata: { providerToolCallId: 'call_1', streamedToolStart: true } }));
    upsertThreadFeedItem('c1', tool('call_1', 'done'));
    expect(threadFeedItems('c1').map((i) => i.id)).toEqual(['call_1']);
  });
});

describe('loading a thread', () => {
  it('replaces the feed when no turn runs', () => {
    upsertThreadFeedItem('c1', { id: 'old', type: 'text', content: 'x' });
    hydrateThreadFeed('c1', [{ id: 'a', type: 'user', content: 'hi' }, { id: 'a', type: 'user', content: 'dup' }, { nope: 1 }]);
    expect(threadFeedItems('c1').map((i) => [i.id, i.content])).toEqual([['a', 'hi']]);
  });

  it('while the turn runs, keeps the live tool cards of that turn and does not duplicate them', () => {
    setThreadActiveRun('c1', 't1');
    upsertThreadFeedItems('c1', [
      { id: 'u', type: 'user', role: 'user', turnId: 't1', content: 'go' },
      tool('call_1', 'running', { label: 'live' }),
      { id: 'only-live', type: 'text', turnId: 't1', content: 'streaming', metadata: { streaming: true } },
    ]);
    hydrateThreadFeed('c1', [
      { id: 'earlier', type: 'text', content: 'from before' },
      { id: 'u', type: 'user', role: 'user', turnId: 't1', content: 'go (stored)' },
      tool('call_1', 'done', { label: 'stored' }),
    ]);
    const items = threadFeedItems('c1');
    expect(items.map((i) => i.id)).toEqual(['earlier', 'u', 'call_1', 'only-live']);
    expect(items.find((i) => i.id === 'call_1')).toMatchObject({ status: 'running', label: 'live' });
    expect(items.find((i) => i.id === 'u')?.content).toBe('go');
  });

  it('while the chat generates, skips loaded tools not marked turn-completed', () => {
    setGeneratingTest((id) => id === 'c1');
    upsertThreadFeedItem('c1', { id: 'u', type: 'user', content: 'x' });
    hydrateThreadFeed('c1', [tool('other', 'done', { turnId: 't9' }), tool('closed', 'done', { turnId: 't8', metadata: { turnCompletedAt: 1 } })]);
    expect(threadFeedItems('c1').map((i) => i.id)).toEqual(['closed', 'u']);
  });
});

describe('settling a turn\u2019s tools', () => {
  const edit = (id: string, observation: Record<string, unknown>, metadata: Record<string, unknown> = {}) =>
    tool(id, 'running', { name: 'files.make_edits', observation, metadata });

  it('stopping removes an edit that applied nothing and was only a streamed start', () => {
    upsertThreadFeedItem('c1', edit('stream-tool-1', { mutationFlight: { mutationFlightId: 'f', files: [{ path: 'a.ts', stage: 'writing' }] } }));
    settleTurnTools('c1', 't1', { status: 'stopped' });
    expect(threadFeedItems('c1')).toHaveLength(0);
  });

  it('stopping an edit that applied some files makes it "stopped" with the untouched files failed', () => {
    upsertThreadFeedItem(
      'c1',
      edit('e1', { mutationFlight: { mutationFlightId: 'f', completedCount: 1, files: [{ path: 'a.ts', stage: 'applied' }, { path: 'b.ts', stage: 'writing' }] } }, { streamedToolStart: true }),
    );
    settleTurnTools('c1', 't1', { status: 'stopped', error: 'Stopped by you.' });
    const [item] = threadFeedItems('c1');
    expect(item).toMatchObject({ status: 'stopped', error: 'Stopped by you.' });
    expect((item.observation!.mutationFlight as { files: unknown }).files).toEqual([
      { path: '/a.ts', stage: 'applied' },
      { path: '/b.ts', stage: 'error' },
    ]);
  });

  it.each<[string, { status?: string; mutationsOnly?: boolean }, string, string]>([
    ['other tools take the given status', { status: 'stopped' }, 'stopped', 'stopped'],
    ['the default status is error', {}, 'error', 'done'],
    ['mutationsOnly leaves other tools running', { status: 'stopped', mutationsOnly: true }, 'running', 'stopped'],
  ])('%s', (_name, options, readStatus, editStatus) => {
    upsertThreadFeedItems('c1', [tool('r', 'running'), edit('e', { mutationFlight: { mutationFlightId: 'f', completedCount: 1, files: [] } })]);
    settleTurnTools('c1', 't1', options);
    const items = threadFeedItems('c1');
    expect(items.find((i) => i.id === 'r')?.status).toBe(readStatus);
    expect(items.find((i) => i.id === 'e')?.status).toBe(editStatus);
  });
});

describe('mutation flights', () => {
  it.each<[string, unknown, { path: string; stage: string }[]]>([
    ['relative and rooted paths are one file', { mutationFlightId: 'f', files: [{ path: 'src/a.ts', stage: 'opened' }, { path: '/src/a.ts', stage: 'applied' }] }, [{ path: '/src/a.ts', stage: 'applied' }]],
    ['block ids and the root are dropped', { files: [{ path: 'editable_block_id_3' }, { path: '/' }, { path: 'b.ts' }] }, [{ path: '/b.ts', stage: 'opened' }]],
    ['a path still arriving folds into the full one', { files: [{ path: 'src/compo', stage: 'writing' }, { path: 'src/components/App.tsx', stage: 'opened' }] }, [{ path: '/src/components/App.tsx', stage: 'opened' }]],
    ['a bare name folds into the file it names', { files: [{ path: 'App.tsx', stage: 'applied' }, { path: 'src/App.tsx', stage: 'opened' }] }, [{ path: '/src/App.tsx', stage: 'applied' }]],
    ['a file named twice keeps its stronger stage, backslashes read as slashes', { changeCount: 2, files: [{ path: 'a.ts', stage: 'applied' }, { path: 'b\\c.ts' }, { path: '/a.ts', stage: 'writing' }] }, [{ path: '/a.ts', stage: 'applied' }, { path: '/b/c.ts', stage: 'opened' }]],
    ['only what its writers write is read', { changeCount: 1, files: ['a.ts', { path: 'b.ts' }], paths: ['c.ts'] }, [{ path: '/b.ts', stage: 'opened' }]],
  ])('%s', (_name, raw, files) => {
    expect(readFlight(raw)?.files).toEqual(files);
  });

  it('is none without an id, a count or a file list', () => {
    expect(readFlight({ status: 'done' })).toBeNull();
  });

  it('merging keeps the stronger status, the larger counts and joins different verbs', () => {
    const merged = mergeFlights(readFlight({ mutationFlightId: 'f', status: 'done', completedCount: 2, verb: 'apply' }), readFlight({ mutationFlightId: 'f', status: 'running', completedCount: 1, createCount: 1, verb: 'create' }));
    expect(merged).toMatchObject({ status: 'done', completedCount: 2, createCount: 1, verb: 'mixed' });
  });
});

describe('lists patched in place', () => {
  const history = (count: number): FeedItem[] =>
    Array.from({ length: count }, (_, i) => ({ id: `h${i}`, type: 'text', role: 'assistant', content: `old ${i}`, turnId: `old${i}`, metadata: { turnCompletedAt: '2024-01-01T00:00:00Z' } }));

  it('keeps the sealed list while the running turn changes its own items, and matches lists made afresh', () => {
    hydrateThreadFeed('c1', history(50));
    setThreadActiveRun('c1', 't1');
    upsertThreadFeedItems('c1', [{ id: 'u1', type: 'user', role: 'user', content: 'go' }, tool('a', 'running'), tool('b', 'running')], { turnId: 't1' });
    const sealed = sealedThreadFeedItems('c1');
    upsertThreadFeedItem('c1', tool('a', 'done', { result: 'read' }), { turnId: 't1' });
    upsertThreadFeedItem('c1', { id: 'reply', type: 'text', role: 'assistant', content: 'so', metadata: { streaming: true } }, { turnId: 't1' });
    expect(sealedThreadFeedItems('c1')).toBe(sealed);
    const patched = { all: threadFeedItems('c1'), sealed: sealedThreadFeedItems('c1'), live: liveThreadFeedItems('c1') };
    expect(patched.live.map((item) => [item.id, item.status])).toEqual([['a', 'done'], ['b', 'running'], ['reply', undefined]]);
    expect(patched.all.map((item) => item.id).slice(-5)).toEqual(['h49', 'u1', 'a', 'b', 'reply']);
    // A run change makes the lists afresh: they hold the same items in the same places.
    setThreadActiveRun('c1', '');
    setThreadActiveRun('c1', 't1');
    expect(threadFeedItems('c1')).toEqual(patched.all);
    expect(sealedThreadFeedItems('c1')).toEqual(patched.sealed);
    expect(liveThreadFeedItems('c1')).toEqual(patched.live);
  });

  it('moves an item that leaves the live part into the sealed part', () => {
    hydrateThreadFeed('c1', history(3));
    setThreadActiveRun('c1', 't1');
    upsertThreadFeedItems('c1', [tool('a', 'running'), tool('b', 'running')], { turnId: 't1' });
    updateThreadFeedItem('c1', 'a', (item) => ({ ...item, status: 'done', metadata: { turnCompletedAt: '2024-01-02T00:00:00Z' } }));
    expect(sealedThreadFeedItems('c1').map((item) => item.id)).toEqual(['h0', 'h1', 'h2', 'a']);
    expect(liveThreadFeedItems('c1').map((item) => item.id)).toEqual(['b']);
  });
});

describe('a tool-call id that a later turn uses again', () => {
  const run = (id: string, turnId: string, command: string, status = 'done') => tool(id, status, { name: 'terminal_run', turnId, args: { command } });

  it('keeps both calls as they stream in, the later turn under the plain id', async () => {
    upsertThreadFeedItem('c', run('call_0', 't1', 'echo one'), { turnId: 't1' });
    upsertThreadFeedItem('c', run('call_0', 't2', 'echo two', 'running'), { turnId: 't2' });
    upsertThreadFeedItem('c', run('call_0', 't2', 'echo two'), { turnId: 't2' });
    await settle();
    expect(threadFeedItems('c').map((item) => [item.id, item.turnId, (item.args as { command: string }).command, item.status])).toEqual([
      ['t1:call_0', 't1', 'echo one', 'done'],
      ['call_0', 't2', 'echo two', 'done'],
    ]);
  });

  it('keeps both calls when the chat is read back', async () => {
    hydrateThreadFeed('c', [run('call_0', 't1', 'echo one'), run('call_0', 't2', 'echo two'), run('call_1', 't2', 'echo three'), { id: 'u', type: 'user', turnId: 't2', content: 'hi' }]);
    await settle();
    expect(threadFeedItems('c').map((item) => item.id)).toEqual(['t1:call_0', 'call_0', 'call_1', 'u']);
  });
});
