// @vitest-environment node
import { describe, expect, it } from 'vitest';

import {
  isCoveredBy,
  normalizePolicy,
  normalizePolicyPath,
  togglePolicyPath,
  treeWithoutHidden,
} from '../../src/workspace/aiFilePolicy';
import type { FileTreeNode } from '../../src/workspace/types';

describe('AI file policy', () => {
  it.each([
    [' src//a\\b/ ', '/src/a/b'],
    ['/', ''],
    ['', ''],
    ['//', ''],
    [42, ''],
  ])('normalises the path %j to %j', (path, expected) => {
    expect(normalizePolicyPath(path)).toBe(expected);
  });

  it('normalises a stored policy: lists unique and sorted, ranges whole and ordered', () => {
    expect(
      normalizePolicy({
        hiddenPaths: ['b', '/a', 'b/', '/'],
        editBlockedPaths: 'nope',
        editBlockedRangesByPath: { 'x.ts': [{ start: 2.7, end: 4.2 }, { start: 5 }, { start: 9, end: 3 }, { start: 0 }], 'y.ts': [] },
      }),
    ).toEqual({
      hiddenPaths: ['/a', '/b'],
      editBlockedPaths: [],
      editBlockedRangesByPath: { '/x.ts': [{ start: 2, end: 4 }, { start: 5, end: 5 }, { start: 1, end: 1 }] },
    });
    expect(normalizePolicy('garbage')).toEqual({ hiddenPaths: [], editBlockedPaths: [], editBlockedRangesByPath: {} });
  });

  it.each([
    ['/src', ['/src'], true],
    ['/src/a.ts', ['/src'], true],
    ['/srcx', ['/src'], false],
    ['/', ['/src'], false],
  ])('%j is covered by %j: %s', (path, list, covered) => {
    expect(isCoveredBy(path, list)).toBe(covered);
  });

  it('toggling a path twice restores the list; toggling "/" changes nothing', () => {
    const once = togglePolicyPath(['/b', '/d'], 'c');
    expect(once).toEqual(['/b', '/c', '/d']);
    expect(togglePolicyPath(once, '/c')).toEqual(['/b', '/d']);
    expect(togglePolicyPath(['/b'], '/')).toEqual(['/b']);
  });

  it('the visible tree leaves out hidden nodes at every depth', () => {
    const tree: FileTreeNode[] = [
      { name: 'src', kind: 'directory', path: '/src', children: [{ name: 'secret.ts', kind: 'file', path: '/src/secret.ts' }, { name: 'a.ts', kind: 'file', path: '/src/a.ts' }] },
      { name: '.env', kind: 'file', path: '/.env' },
    ];
    expect(treeWithoutHidden(tree, ['/src/secret.ts', '/.env'])).toEqual([
      { name: 'src', kind: 'directory', path: '/src', children: [{ name: 'a.ts', kind: 'file', path: '/src/a.ts' }] },
    ]);
  });
});
