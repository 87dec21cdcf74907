// @vitest-environment node
import { describe, expect, it } from 'vitest';

import type { FeedItem } from '../../../../src/feed/feedItem';
import { blockReasoning, groupBlocks } from '../../../../src/views/chat/transcript/blocks';

const user = (id: string): FeedItem => ({ id, type: 'user', role: 'user', content: `asked ${id}` });
const reply = (id: string, content = `answer ${id}`): FeedItem => ({ id, type: 'text', role: 'assistant', content });
const tool = (id: string): FeedItem => ({ id, type: 'tool', role: 'assistant', name: 'workspace_query', status: 'done' });

/** Turns of a user message, a tool and a reply. */
function turns(count: number): FeedItem[] {
  const items: FeedItem[] = [];
  for (let i = 0; i < count; i += 1) items.push(user(`u${i}`), tool(`t${i}`), reply(`r${i}`));
  return items;
}

const shape = (blocks: readonly { id: string; role: string; items: readonly FeedItem[] }[]) => blocks.map((block) => [block.role, block.id, block.items.map((item) => item.id)]);

describe('groupBlocks', () => {
  it('groups a user message and the assistant rows after it into blocks', () => {
    const grouping = groupBlocks(turns(2));
    expect(shape(grouping.blocks)).toEqual([
      ['user', 'u0', ['u0']],
      ['assistant', 'r0', ['t0', 'r0']],
      ['user', 'u1', ['u1']],
      ['assistant', 'r1', ['t1', 'r1']],
    ]);
  });

  const changes: [string, (items: FeedItem[]) => FeedItem[], number][] = [
    ['an item appended to the last block', (items) => [...items, reply('r9-extra')], 5],
    ['a new turn appended', (items) => [...items, user('u9'), reply('r9')], 6],
    ['the last reply replaced', (items) => [...items.slice(0, -1), reply('r2', 'changed')], 5],
    ['an item in the middle replaced', (items) => items.map((item) => (item.id === 't1' ? { ...item, status: 'error' } : item)), 3],
    ['the last item removed', (items) => items.slice(0, -1), 5],
    ['an item in the middle removed', (items) => items.filter((item) => item.id !== 'u1'), 1],
  ];

  it.each(changes)('regroups %s like a fresh grouping and keeps the blocks before the change', (_name, change, keptBlocks) => {
    const before = groupBlocks(turns(3));
    const items = change(turns(3).map((item, index) => before.items[index] ?? item));
    const after = groupBlocks(items, before);
    expect(shape(after.blocks)).toEqual(shape(groupBlocks(items).blocks));
    for (let i = 0; i < keptBlocks; i += 1) expect(after.blocks[i]).toBe(before.blocks[i]);
    expect(after.ends[after.ends.length - 1]).toBe(items.length);
  });

  it('hands back the previous grouping for the same list', () => {
    const before = groupBlocks(turns(2));
    expect(groupBlocks(before.items, before)).toBe(before);
  });
});

describe('the reasoning a reply keeps', () => {
  const thought = (id: string, content: string, meta: Record<string, unknown> = {}): FeedItem => ({ id, type: 'text', role: 'assistant', content, metadata: { liveKind: 'reasoning', ...meta } });
  it.each<[string, FeedItem[], string[]]>([
    ['none without reasoning', [user('u'), reply('r')], []],
    ['a reasoning item that stopped streaming', [user('u'), thought('x', ' Look at the files. '), reply('r')], ['Look at the files.']],
    ['not while it still streams (it is the live adornment then)', [user('u'), thought('x', 'thinking', { streaming: true }), reply('r')], []],
    ['the reasoning a stored reply carries', [user('u'), { ...reply('r'), reasoning: 'Stored thought.' } as FeedItem], ['Stored thought.']],
    ['the same text once when both carry it', [user('u'), thought('x', 'Same.'), { ...reply('r'), reasoning: 'Same.' } as FeedItem], ['Same.']],
    ['blank reasoning is left out', [user('u'), thought('x', '  '), reply('r')], []],
  ])('%s', (_name, items, expected) => {
    const blocks = groupBlocks(items).blocks.filter((block) => block.role === 'assistant');
    expect(blocks.flatMap(blockReasoning)).toEqual(expected);
  });
});
