// @vitest-environment node
import { describe, expect, it } from 'vitest';

import { contentHits, lineLabel, movedSelection, nameMatches } from '../../../../src/views/files/find/findLanes';
import type { FileTreeNode } from '../../../../src/workspace/types';

const file = (path: string): FileTreeNode => ({ name: path.split('/').pop()!, kind: 'file', path });
const folder = (path: string, children: FileTreeNode[]): FileTreeNode => ({ name: path.split('/').pop()!, kind: 'directory', path, children });

describe('the name lane', () => {
  const tree = [
    folder('/app', [file('/app/main.ts'), file('/app/.env')]),
    folder('/src', [folder('/src/components', [file('/src/components/Button.tsx')]), file('/src/app.ts')]),
    folder('/.github', [file('/.github/app.yml')]),
    file('/package.lock'),
  ];

  it.each([
    ['APP', ['/app/main.ts', '/src/app.ts']],
    ['button', ['/src/components/Button.tsx']],
    ['comp', ['/src/components/Button.tsx']],
    ['lock', []],
    ['  ', []],
  ])('%j finds %j', (query, expected) => {
    expect(nameMatches(tree, query).shown.map((node) => node.path)).toEqual(expected);
  });

  it('lists 80 of 200 matches and counts them all', () => {
    const many = Array.from({ length: 200 }, (_, i) => file(`/f${i}.ts`));
    const lane = nameMatches(many, 'f');
    expect([lane.shown.length, lane.total]).toEqual([80, 200]);
  });
});

type Blocks = Parameters<typeof contentHits>[0];

describe('the content lane', () => {
  it('reads blocks, their line numbers and ids', () => {
    const hits = contentHits({
      blocks: [
        { path: '/src/a.ts', start: 3, end: 9, preview: '  const a = 1;  ', id: 'b1' },
        { path: '/src/b.ts', start: 4.7, end: 4, preview: '', id: 'e2' },
        { path: '', start: 1, end: 1, preview: '', id: '' },
        { path: 'lib/c.ts', start: -1, end: -1, preview: '', id: '' },
      ],
    });
    expect(hits).toEqual([
      { id: 'b1', path: '/src/a.ts', name: 'a.ts', start: 3, end: 9, preview: 'const a = 1;' },
      { id: 'e2', path: '/src/b.ts', name: 'b.ts', start: 4, end: 4, preview: '' },
      { id: 'lib/c.ts:0:0:3', path: 'lib/c.ts', name: 'c.ts', start: null, end: null, preview: '' },
    ]);
    expect(hits.map(lineLabel)).toEqual(['L3–9', 'L4', '']);
  });

  it('reads no key the core never writes', () => {
    const hits = contentHits({ blocks: [{ path: '/src/b.ts', edit_contract: { start_line: 4, end_line: 4 }, editable_block_id: 'e2' }] } as unknown as Blocks);
    expect(hits).toEqual([{ id: '/src/b.ts:0:0:0', path: '/src/b.ts', name: 'b.ts', start: null, end: null, preview: '' }]);
  });

  it.each([
    ['ranked paths without blocks', { blocks: [], paths: ['/src/x.ts'] }],
    ['ranked paths alone', { paths: ['/src/x.ts'] }],
    ['no answer', null],
    ['blocks that are not a list', { blocks: { path: '/src/x.ts' } }],
  ])('lists no file for %s: a hit is a line that holds the text', (_, answer) => {
    expect(contentHits(answer as unknown as Blocks)).toEqual([]);
  });

  it('lists every matching line of each file', () => {
    const hits = contentHits({
      blocks: [
        { id: '/src/cart.ts:2', path: '/src/cart.ts', start: 2, end: 2, preview: 'export const total_value_cents = 1;' },
        { id: '/src/cart.ts:9', path: '/src/cart.ts', start: 9, end: 9, preview: 'return total_value_cents;' },
        { id: '/lib/ledger.rb:4', path: '/lib/ledger.rb', start: 4, end: 4, preview: 'sum(&:total_value_cents)' },
      ],
    });
    expect(hits.map((hit) => [hit.name, lineLabel(hit), hit.preview])).toEqual([
      ['cart.ts', 'L2', 'export const total_value_cents = 1;'],
      ['cart.ts', 'L9', 'return total_value_cents;'],
      ['ledger.rb', 'L4', 'sum(&:total_value_cents)'],
    ]);
    expect(new Set(hits.map((hit) => hit.id)).size).toBe(3);
  });

  it.each([
    [0, 1, 3, 1],
    [2, 1, 3, 0],
    [0, -1, 3, 2],
    [0, 1, 0, 0],
  ] as const)('from row %s a step of %s over %s rows lands on %s', (current, step, count, expected) => {
    expect(movedSelection(current, step, count)).toBe(expected);
  });
});
