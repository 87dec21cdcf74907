import { beforeEach, describe, expect, it } from 'vitest';

import type { LedgerMutation } from '../../../src/workspace/changes/ledger';
import { restoreChanges } from '../../../src/workspace/changes/restoredChanges';
import { changeRecordSince, markChangesReviewed, reloadPageForTests, resetSessionChangesForTests } from '../../../src/workspace/changes/sessionChanges';

const mutation = (id: string, createdAt: string, path: string, operation: 'add' | 'modify' | 'delete' | 'undo', before: string, after: string, toolName = 'files_make_edits'): LedgerMutation => ({
  id,
  threadId: 'chat-1',
  turnId: 'turn-1',
  toolName,
  createdAt,
  files: [{ path, operation, beforeContent: before, afterContent: after }],
});

const disk = (files: Record<string, string>) => async (path: string) => (path in files ? files[path] : null);

describe('the change record restored from the ledger', () => {
  it('gives each new file of the agent the folders its change made, and those an undone change left standing around it', async () => {
    const made = (m: LedgerMutation, folders: string[]): LedgerMutation => ({ ...m, files: m.files.map((file) => ({ ...file, createdFolders: folders })) });
    const mutations = [
      made(mutation('u1', '2026-12-19T10:03:00Z', '/notes/daily/today.md', 'undo', '# T\n', '', 'workspace_undo'), ['/notes/daily', '/notes']),
      mutation('a2', '2026-12-19T10:02:00Z', '/notes/daily/more.md', 'add', '', '# M\n', 'files_create_new'),
      made(mutation('a1', '2026-12-19T10:01:00Z', '/drafts/ideas/first.md', 'add', '', '# F\n', 'files_create_new'), ['/drafts/ideas']),
      mutation('h1', '2026-12-19T10:00:30Z', '/notes/mine.md', 'add', '', '# Mine\n', 'workspace_save_file'),
    ];
    const restored = await restoreChanges(mutations, disk({ '/notes/daily/more.md': '# M\n', '/drafts/ideas/first.md': '# F\n', '/notes/mine.md': '# Mine\n' }));
    const folders = (path: string) => restored.changeHistory.find((record) => record.path === path)?.createdFolders;
    expect(folders('/drafts/ideas/first.md')).toEqual(['/drafts/ideas']);
    expect(folders('/notes/daily/more.md')).toEqual(['/notes/daily', '/notes']);
    expect(folders('/notes/mine.md')).toBeUndefined();
  });

  it('chains the mutations of each file, keeps a file edited by hand since, and leaves out the ones undone or of a file gone', async () => {
    const mutations = [
      mutation('m4', '2026-12-19T10:04:00Z', '/gone.txt', 'delete', 'old\n', ''),
      mutation('m3', '2026-12-19T10:03:00Z', '/a.py', 'modify', 'two\n', 'three\n'),
      mutation('m2', '2026-12-19T10:02:00Z', '/a.py', 'modify', 'one\n', 'two\n'),
      mutation('m1', '2026-12-19T10:01:00Z', '/a.py', 'modify', 'zero\n', 'something else\n'),
      mutation('n1', '2026-12-19T10:01:30Z', 'notes.md', 'add', '', '# N\n'),
      mutation('e1', '2026-12-19T10:00:30Z', '/edited.py', 'modify', 'x\n', 'y\n'),
      mutation('u1', '2026-12-19T10:05:00Z', '/undone.py', 'undo', 'b\n', 'a\n', 'workspace_undo'),
      mutation('s1', '2026-12-19T10:00:10Z', '/saved.md', 'modify', 'p\n', 'q\n', 'workspace_save_file'),
    ];
    const restored = await restoreChanges(mutations, disk({ '/a.py': 'three\n', '/notes.md': '# N\n', '/edited.py': 'y\nby hand\n', '/undone.py': 'a\n', '/saved.md': 'q\n' }));
    expect(Object.keys(restored.changeMetaByPath).sort()).toEqual(['/a.py', '/edited.py', '/gone.txt', '/notes.md', '/saved.md']);
    expect(restored.changeMetaByPath['/a.py']).toMatchObject({ status: 'modified', lastModifiedBy: 'bot', diffStats: { added: 1, removed: 1 } });
    expect(restored.originalContentByPath['/a.py']).toBe('one\n');
    expect(restored.changeMetaByPath['/notes.md']).toMatchObject({ status: 'added', diffStats: { added: 1, removed: 0 } });
    expect(restored.changeMetaByPath['/gone.txt']).toMatchObject({ status: 'deleted' });
    expect(restored.changeMetaByPath['/saved.md'].lastModifiedBy).toBe('human');
    expect(restored.changeHistory.map((record) => record.id)).toEqual(['ledger:m4', 'ledger:m3', 'ledger:m2', 'ledger:n1', 'ledger:e1', 'ledger:s1']);
    // The agent's change to a file edited since stays for review; its record keeps what the agent left.
    expect(restored.changeMetaByPath['/edited.py']).toMatchObject({ status: 'modified', lastModifiedBy: 'bot' });
    expect(restored.changeHistory.find((record) => record.id === 'ledger:e1')).toMatchObject({ afterContent: 'y\n' });
    // Each record keeps its texts; an undo still goes through the ledger first, which checks the file.
    expect(restored.changeHistory.find((record) => record.id === 'ledger:m3')).toMatchObject({ beforeContent: 'two\n', afterContent: 'three\n', operation: 'modify' });
  });
});

describe('the change record of a moved file', () => {
  const moved = (id: string, createdAt: string, from: string, to: string, text: string): LedgerMutation => ({
    id,
    threadId: 'chat-1',
    turnId: '',
    toolName: 'workspace_move_path',
    createdAt,
    files: [
      { path: from, operation: 'delete', beforeContent: text, afterContent: '' },
      { path: to, operation: 'add', beforeContent: '', afterContent: text },
    ],
  });

  it('follows the file to its new name, over two moves, with the changes made at each name', async () => {
    const mutations = [
      mutation('e2', '2026-12-19T10:04:00Z', '/final.md', 'modify', '# D\nmore\n', '# D\nmore\nend\n'),
      moved('mv2', '2026-12-19T10:03:00Z', '/docs/draft.md', '/final.md', '# D\nmore\n'),
      moved('mv1', '2026-12-19T10:02:00Z', '/draft.md', '/docs/draft.md', '# D\nmore\n'),
      mutation('e1', '2026-12-19T10:01:30Z', '/draft.md', 'modify', '# D\n', '# D\nmore\n'),
      mutation('a1', '2026-12-19T10:01:00Z', '/draft.md', 'add', '', '# D\n'),
    ];
    const restored = await restoreChanges(mutations, disk({ '/final.md': '# D\nmore\nend\n' }));
    // The ledger orders by the second: a move within the second of the change before it may come after it.
    const sameSecond = [mutation('a2', '2026-12-19T11:00:00Z', '/one.md', 'add', '', '# One\n'), moved('mv3', '2026-12-19T11:00:00.400Z', '/one.md', '/two.md', '# One\n')];
    const followed = await restoreChanges(sameSecond, disk({ '/two.md': '# One\n' }));
    expect(Object.keys(followed.changeMetaByPath)).toEqual(['/two.md']);
    expect(Object.keys(restored.changeMetaByPath)).toEqual(['/final.md']);
    expect(restored.changeMetaByPath['/final.md']).toMatchObject({ status: 'added', lastModifiedBy: 'bot', diffStats: { added: 3, removed: 0 } });
    expect(restored.changeHistory.map((record) => `${record.id} ${record.path}`)).toEqual(['ledger:e2 /final.md', 'ledger:e1 /final.md', 'ledger:a1 /final.md']);
  });
});

describe('the time a reload or a restart restores from', () => {
  beforeEach(() => resetSessionChangesForTests());

  it('is the open of the same folder before the reload, or the review since; another folder or a second open starts afresh', () => {
    expect(changeRecordSince('/p', new Date('2026-12-19T10:00:00Z'))).toBeNull();
    reloadPageForTests();
    expect(changeRecordSince('/p', new Date('2026-12-19T11:00:00Z'))).toBe('2026-12-19T10:00:00.000Z');
    expect(changeRecordSince('/p', new Date('2026-12-19T12:00:00Z'))).toBeNull();
    markChangesReviewed('/p', new Date('2026-12-19T13:00:00Z'));
    reloadPageForTests();
    expect(changeRecordSince('/p', new Date('2026-12-19T14:00:00Z'))).toBe('2026-12-19T13:00:00.000Z');
    reloadPageForTests();
    expect(changeRecordSince('/q', new Date('2026-12-19T15:00:00Z'))).toBeNull();
  });

  it('survives a new start of the app, which begins with empty session storage', () => {
    expect(changeRecordSince('/p', new Date('2026-12-19T10:00:00Z'))).toBeNull();
    sessionStorage.clear();
    reloadPageForTests();
    expect(changeRecordSince('/p', new Date('2026-12-20T09:00:00Z'))).toBe('2026-12-19T10:00:00.000Z');
  });
});
