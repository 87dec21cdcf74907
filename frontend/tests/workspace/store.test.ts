// @vitest-environment node
import { describe, expect, it } from 'vitest';

import { defaultWorkspaceState } from '../../src/workspace/defaults';
import { patchedState } from '../../src/workspace/store';
import { lineDiffStats } from '../../src/workspace/lineDiff';

describe('patchedState', () => {
  const base = defaultWorkspaceState();
  it.each([
    ['an empty patch', {}],
    ['identical values', { projectName: base.projectName, fileTree: base.fileTree }],
    ['a function answering null', () => null],
    ['not an object', 7 as never],
    ['an array', [] as never],
  ])('%s changes nothing', (_name, update) => {
    expect(patchedState(base, update as never)).toBe(base);
  });

  it('lays the patch over the state in a new object', () => {
    const next = patchedState(base, (s) => ({ projectName: `${s.projectName}!` }));
    expect(next).not.toBe(base);
    expect(next.projectName).toBe('Open Workspace...!');
    expect(next.fileTree).toBe(base.fileTree);
  });
});

describe('lineDiffStats', () => {
  it.each([
    ['', '', 0, 0],
    ['a\n', 'a\n', 0, 0],
    ['', 'a\nb\n', 2, 0],
    ['a\nb\n', '', 0, 2],
    ['a\nb\nc\n', 'a\nx\nc\n', 1, 1],
    ['a\nb\nc\n', 'a\nc\n', 0, 1],
    ['a\r\nb\r\n', 'a\nb\n', 0, 0],
    ['1\n2\n3\n4\n', '0\n1\n3\n4\n5\n', 2, 1],
  ])('%j to %j adds %i and removes %i lines', (before, after, added, removed) => {
    expect(lineDiffStats(before, after)).toEqual({ added, removed });
  });
});
