// @vitest-environment node
import { describe, expect, it } from 'vitest';

import { buildChangeRecord, metaFromRecords, mutationOfRecord, restoresByItself } from '../../../src/workspace/changes/changeRecord';
import { childPath, copyNameOf, parentOf, reducePathList } from '../../../src/workspace/changes/pathNames';
import type { ChangeRecord } from '../../../src/workspace/types';

const at = Date.UTC(2026, 0, 2, 3, 4, 5);

function record(operation: ChangeRecord['operation'], before: string | null, after: string | null, source: ChangeRecord['source'] = 'human'): ChangeRecord {
  return buildChangeRecord('/a.txt', operation, source, before, after, at) ?? ({ operation, beforeContent: before, afterContent: after } as ChangeRecord);
}

describe('change records', () => {
  it('makes no record for texts that differ in no line', () => {
    expect(buildChangeRecord('/a.txt', 'modify', 'human', 'same\n', 'same\n', at)).toBeNull();
  });

  it('makes a record with its line counts and time', () => {
    const made = buildChangeRecord('/a.txt', 'modify', 'bot', 'a\nb\n', 'a\nc\nd\n', at);
    expect(made).toMatchObject({ path: '/a.txt', operation: 'modify', source: 'bot', diffStats: { added: 2, removed: 1 }, createdAt: '2026-01-02T03:04:05.000Z' });
    expect(made?.id).toMatch(new RegExp(`^${at}-[0-9a-z]+$`));
  });

  it('becomes a ledger mutation with one file and its texts', () => {
    const made = buildChangeRecord('/a.txt', 'delete', 'human', 'gone\n', null, at)!;
    expect(mutationOfRecord(made, '', 'workspace_delete_file')).toEqual({
      id: `change:${made.id}`,
      toolName: 'workspace_delete_file',
      createdAt: made.createdAt,
      summary: { source: 'human', diffStats: { added: 0, removed: 1 } },
      files: [{ path: '/a.txt', operation: 'delete', beforeContent: 'gone\n', afterContent: '' }],
    });
    expect(mutationOfRecord(made, 'chat-1', 'x').threadId).toBe('chat-1');
  });

  it.each([
    ['nothing', [], null],
    ['one modify', [record('modify', 'a\n', 'b\n')], { status: 'modified', diffStats: { added: 1, removed: 1 } }],
    ['an add under a modify', [record('modify', 'x\n', 'x\ny\n'), record('add', '', 'x\n')], { status: 'added', diffStats: { added: 2, removed: 0 } }],
    ['a delete on top', [record('delete', 'x\n', ''), record('modify', 'w\n', 'x\n')], { status: 'deleted', diffStats: { added: 0, removed: 1 } }],
    ['changes that cancel out', [record('modify', 'b\n', 'a\n'), record('modify', 'a\n', 'b\n')], null],
  ])('a path with %s has the meta it should', (_case, records, expected) => {
    const meta = metaFromRecords(records as ChangeRecord[]);
    if (expected === null) expect(meta).toBeNull();
    else expect(meta).toMatchObject(expected);
  });

  it.each([
    [{ operation: 'add', beforeContent: null }, true],
    [{ operation: 'modify', beforeContent: '' }, true],
    [{ operation: 'modify', beforeContent: null }, false],
    [undefined, false],
  ])('record %j restores by itself: %s', (value, expected) => {
    expect(restoresByItself(value as ChangeRecord | undefined)).toBe(expected);
  });
});

describe('paths of the file actions', () => {
  it.each([
    ['/', 'a.txt', '/a.txt'],
    ['/src', 'b.ts', '/src/b.ts'],
    ['/src/', '/c.ts', '/src/c.ts'],
    ['src', 'x\\y.ts', '/src/x/y.ts'],
  ])('%s joined with %s is %s', (parent, name, expected) => {
    expect(childPath(parent, name)).toBe(expected);
  });

  it.each([
    ['/a.txt', '/'],
    ['/src/app.ts', '/src'],
    ['/src/lib/', '/src'],
  ])('the parent of %s is %s', (path, expected) => {
    expect(parentOf(path)).toBe(expected);
  });

  it.each([
    ['app.ts', 'app-copy.ts'],
    ['archive.tar.gz', 'archive.tar-copy.gz'],
    ['Makefile', 'Makefile-copy'],
    ['.env', '.env-copy'],
  ])('a copy of %s is %s', (name, expected) => {
    expect(copyNameOf(name)).toBe(expected);
  });

  it.each([
    [['/src/app.ts', '/src'], ['/src']],
    [['src\\a.ts', '/src/a.ts', '/', ''], ['/src/a.ts']],
    [['/b', '/a/', '/a/x', '/ab'], ['/a', '/ab', '/b']],
  ])('%j reduces to %j', (paths, expected) => {
    expect(reducePathList(paths)).toEqual(expected);
  });
});
