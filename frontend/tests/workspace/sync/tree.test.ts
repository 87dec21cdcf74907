// @vitest-environment node
import { describe, expect, it } from 'vitest';

import { findNode, insertNode, moveNode, removeNode } from '../../../src/workspace/sync/tree';
import type { FileTreeNode } from '../../../src/workspace/types';

const file = (path: string): FileTreeNode => ({ name: path.split('/').pop()!, kind: 'file', path, status: 'unmodified' });
const folder = (path: string, children: FileTreeNode[]): FileTreeNode => ({ name: path.split('/').pop()!, kind: 'directory', path, status: 'unmodified', children });

const tree = (): FileTreeNode[] => [folder('/src', [folder('/src/lib', [file('/src/lib/a.ts')]), file('/src/main.ts')]), file('/README.md')];

const names = (nodes: FileTreeNode[]): unknown => nodes.map((n) => (n.children ? { [n.name]: names(n.children) } : n.name));

describe('tree changes', () => {
  it('inserts a file in place, folders first and names without regard to case', () => {
    const before = tree();
    const after = insertNode(before, '/src/App.tsx', 'file');
    expect(names(after)).toEqual([{ src: [{ lib: ['a.ts'] }, 'App.tsx', 'main.ts'] }, 'README.md']);
    expect(after[1]).toBe(before[1]);
    expect((after[0].children ?? [])[0]).toBe((before[0].children ?? [])[0]);
  });

  it('creates missing folders on the way', () => {
    const after = insertNode(tree(), '/docs/guide/intro.md', 'file');
    expect(findNode(after, '/docs/guide')?.kind).toBe('directory');
    expect(findNode(after, '/docs/guide/intro.md')?.path).toBe('/docs/guide/intro.md');
    expect(names(after)).toEqual([{ docs: [{ guide: ['intro.md'] }] }, { src: [{ lib: ['a.ts'] }, 'main.ts'] }, 'README.md']);
  });

  it('inserting what is already there keeps the tree', () => {
    const before = tree();
    expect(insertNode(before, '/src/main.ts', 'file')).toBe(before);
  });

  it('removes a node; a missing one changes nothing', () => {
    const before = tree();
    expect(names(removeNode(before, '/src/lib'))).toEqual([{ src: ['main.ts'] }, 'README.md']);
    expect(removeNode(before, '/nope/x')).toBe(before);
  });

  it('moves a folder with its descendants to new paths', () => {
    const after = moveNode(tree(), '/src/lib', '/pkg/core');
    expect(findNode(after, '/src/lib')).toBeNull();
    expect(findNode(after, '/pkg/core')?.name).toBe('core');
    expect(findNode(after, '/pkg/core/a.ts')?.path).toBe('/pkg/core/a.ts');
  });
});
