// @vitest-environment node
import { describe, expect, it } from 'vitest';

import { proposedNewFileName } from '../../../../src/views/files/tree/newFileName';
import type { FileTreeNode } from '../../../../src/workspace/types';

const file = (path: string): FileTreeNode => ({ name: path.split('/').pop()!, kind: 'file', path });
const folder = (path: string, children: FileTreeNode[]): FileTreeNode => ({ name: path.split('/').pop()!, kind: 'directory', path, children });

describe('the name New File proposes', () => {
  it.each<[string, FileTreeNode[], string]>([
    ['a Python project', [file('/README.md'), folder('/app', [file('/app/main.py'), file('/app/util.py'), file('/app/ui.js')])], 'untitled.py'],
    ['a TypeScript project', [file('/package.json'), folder('/src', [file('/src/a.ts'), file('/src/b.tsx'), file('/src/c.ts')])], 'untitled.ts'],
    ['no source files', [file('/notes.md'), file('/data.json')], 'untitled.txt'],
    ['an empty folder', [], 'untitled.txt'],
  ])('%s', (_name, tree, expected) => {
    expect(proposedNewFileName(tree)).toBe(expected);
  });
});
