// @vitest-environment node
import { describe, expect, it } from 'vitest';

import { buildDisplayTree, isVisible, whiteboardFileName } from '../../../../src/views/files/tree/displayTree';
import type { FileTreeNode } from '../../../../src/workspace/types';

const file = (path: string): FileTreeNode => ({ name: path.split('/').pop()!, kind: 'file', path });
const folder = (path: string, children: FileTreeNode[] = []): FileTreeNode => ({ name: path.split('/').pop()!, kind: 'directory', path, children });
const names = (nodes: FileTreeNode[]): unknown[] => nodes.map((node) => (node.children ? [node.name, names(node.children)] : node.name));

const shown = { showIgnored: true, showDatabase: false };
const hidden = { showIgnored: false, showDatabase: false };

describe('the display tree', () => {
  it('gives a workspace without a brain folder a virtual one with skills and memories', () => {
    const tree = buildDisplayTree([file('/a.ts')], [], shown);
    expect(names(tree)).toEqual([['.WorkspaceBrain', [['skills', []], ['memories', []]]], 'a.ts']);
    expect(tree[0].virtual).toBe(true);
  });

  it('lists whiteboards newest first, and only when there are any', () => {
    const boards = [
      { id: 'w1', title: 'Login flow: draft!', createdAt: 3 },
      { id: 'w2', createdAt: 2 },
      { id: 'w3', title: '?!', createdAt: 1 },
      { id: 'w4', title: 'gone', createdAt: 9, deleted: true },
    ];
    const tree = buildDisplayTree([], boards, shown);
    expect(names(tree)).toEqual([
      ['.WorkspaceBrain', [['skills', []], ['memories', []], ['whiteboards', ['Login-flow-draft.whiteboard', 'Whiteboard-2.whiteboard', 'whiteboard-3.whiteboard']]]],
    ]);
    expect(tree[0].children![2].children![0].path).toBe('/.WorkspaceBrain/whiteboards/w1.whiteboard');
  });

  it('keeps listed brain children and never shows brain internals other than the database', () => {
    const brain = folder('/.WorkspaceBrain', [
      folder('/.WorkspaceBrain/memories', [file('/.WorkspaceBrain/memories/user_memories.md')]),
      file('/.WorkspaceBrain/workspace-history.sqlite'),
      file('/.WorkspaceBrain/index.json'),
    ]);
    expect(names(buildDisplayTree([brain], [], shown))).toEqual([['.WorkspaceBrain', [['memories', ['user_memories.md']], ['skills', []]]]]);
    expect(names(buildDisplayTree([brain], [], { showIgnored: true, showDatabase: true }))).toEqual([
      ['.WorkspaceBrain', [['memories', ['user_memories.md']], 'workspace-history.sqlite', ['skills', []]]],
    ]);
  });

  it('hides dot files, lock files and the brain root while ignored files are hidden', () => {
    const tree = [folder('/.github'), folder('/src', [file('/src/.env'), file('/src/a.ts')]), file('/Cargo.lock'), file('/.env')];
    expect(names(buildDisplayTree(tree, [], hidden))).toEqual([['src', ['a.ts']]]);
    expect(names(buildDisplayTree(tree, [], shown))).toEqual([
      ['.WorkspaceBrain', [['skills', []], ['memories', []]]],
      ['.github', []],
      ['src', ['.env', 'a.ts']],
      'Cargo.lock',
      '.env',
    ]);
  });

  it.each([
    ['/.WorkspaceBrain/skills/x.md', 'x.md', true, true],
    ['/.WorkspaceBrain/skills/x.md', 'x.md', false, false],
    ['/.WorkspaceBrain/cache/x', 'x', true, false],
    ['/yarn.lock', 'yarn.lock', false, false],
    ['/yarn.lock', 'yarn.lock', true, true],
  ])('%s is visible with ignored files shown=%s: %s', (path, name, showIgnored, expected) => {
    expect(isVisible({ path, name }, { showIgnored, showDatabase: false })).toBe(expected);
  });

  it('cuts whiteboard names to 54 characters', () => {
    expect(whiteboardFileName('x'.repeat(80), 1)).toBe(`${'x'.repeat(54)}.whiteboard`);
  });
});
