import { afterEach, describe, expect, it } from 'vitest';

import { DEFAULT_WINDOW_VIEW, windowViewStore } from '../../../src/lanes/windowView';
import { ChangedSinceError } from '../../../src/workspace/changes/changedSince';
import type { ChangeRecord } from '../../../src/workspace/types';
import { openedFolder } from './harness';

type Folder = Awaited<ReturnType<typeof openedFolder>>;

afterEach(() => {
  delete (window as any).__QUORVEX__;
  delete (window as any).__vantorUndoPaths;
  windowViewStore.publish({ ...DEFAULT_WINDOW_VIEW });
});

async function editAndSave(folder: Folder, path: string, text: string) {
  folder.actions.openFileTab({ kind: 'file', path, name: path.split('/').pop()! }, { mode: 'edit' });
  await folder.settle();
  folder.actions.updateTabContent(path, text);
  await folder.actions.saveActiveTab();
  await folder.settle();
}

const agentRecord = (id: string, path: string, operation: 'add' | 'modify', before: string, after: string, createdFolders?: string[]): ChangeRecord => ({
  id,
  path,
  operation,
  source: 'bot',
  beforeContent: before,
  afterContent: after,
  diffStats: { added: 1, removed: operation === 'add' ? 0 : 1 },
  createdAt: `2026-12-19T10:0${id.length % 10}:00Z`,
  ...(createdFolders ? { createdFolders } : {}),
});

const agentMeta = (status: 'added' | 'modified') => ({ status, lastModifiedBy: 'bot' as const, lastModifiedAt: '2026-12-19T10:00:00Z', diffStats: { added: 1, removed: 1 }, rollbackable: true });

describe('undoing one change of the record', () => {
  it('writes the kept original back when the record holds no change of the path', async () => {
    const folder = await openedFolder({ 'a.txt': 'edited\n' });
    folder.actions.setWorkspaceState({
      changeMetaByPath: { '/a.txt': { status: 'modified', lastModifiedBy: 'human', lastModifiedAt: '2026-12-19T10:00:00Z', diffStats: { added: 1, removed: 1 }, rollbackable: true } },
      originalContentByPath: { '/a.txt': 'first\n' },
    });
    await folder.actions.undoLatestChangeForPath('/a.txt');
    await folder.settle();
    expect(folder.files.get('/a.txt')).toBe('first\n');
    expect(folder.state().changeMetaByPath).toEqual({});
  });

  it("marks the agent's change in the ledger rolled back when it is undone from the record", async () => {
    const folder = await openedFolder({ 'a.txt': 'after\n' });
    folder.ledger.push({
      id: 'agent-1',
      threadId: 'chat-3',
      turnId: 'turn-9',
      toolName: 'files_make_edits',
      status: 'applied',
      files: [{ path: '/a.txt', operation: 'modify', beforeContent: 'before\n', afterContent: 'after\n' }],
    });
    folder.actions.setWorkspaceState({ changeMetaByPath: { '/a.txt': agentMeta('modified') }, changeHistory: [agentRecord('r1', '/a.txt', 'modify', 'before\n', 'after\n')] });
    await folder.actions.undoLatestChangeForPath('/a.txt');
    await folder.settle();
    expect(folder.files.get('/a.txt')).toBe('before\n');
    expect(folder.ledger[0]).toMatchObject({ status: 'rolled_back' });
    expect(folder.ledger.find((entry) => entry.toolName === 'workspace_undo')).toMatchObject({ turnId: 'turn-9', summary: { rolledBackMutationId: 'agent-1' } });
    expect(folder.state().changeHistory).toEqual([]);
  });

  it("follows a file the user renamed back to the agent's change of its old name", async () => {
    const folder = await openedFolder({ 'a.txt': 'after\n' });
    folder.ledger.push({
      id: 'agent-1',
      threadId: 'chat-3',
      turnId: 'turn-9',
      toolName: 'files_make_edits',
      status: 'applied',
      createdAt: '2026-12-19T10:00:00Z',
      files: [{ path: '/a.txt', operation: 'modify', beforeContent: 'before\n', afterContent: 'after\n' }],
    } as (typeof folder.ledger)[number]);
    folder.actions.setWorkspaceState({ changeMetaByPath: { '/a.txt': agentMeta('modified') }, changeHistory: [agentRecord('r1', '/a.txt', 'modify', 'before\n', 'after\n')] });
    await folder.actions.renameEntry('/a.txt', 'b.txt');
    await folder.settle();
    expect(folder.state().changeHistory.map((record) => record.path)).toEqual(['/b.txt']);
    expect(folder.state().changeMetaByPath['/b.txt']).toMatchObject({ status: 'modified' });

    await folder.actions.undoLatestChangeForPath('/b.txt');
    await folder.settle();
    expect(folder.files.get('/b.txt')).toBe('before\n');
    expect(folder.ledger[0]).toMatchObject({ id: 'agent-1', status: 'rolled_back' });
    expect(folder.ledger.find((entry) => entry.toolName === 'workspace_undo')?.files.map((file) => file.path)).toEqual(['/a.txt']);
  });

  it("removes the folders the agent's new files made once the last file in them is undone", async () => {
    const folder = await openedFolder({ 'docs/deep/one.md': 'one\n', 'docs/two.md': 'two\n', 'keep.txt': 'k\n' });
    folder.actions.setWorkspaceState({
      changeMetaByPath: { '/docs/deep/one.md': agentMeta('added'), '/docs/two.md': agentMeta('added') },
      changeHistory: [agentRecord('r22', '/docs/two.md', 'add', '', 'two\n'), agentRecord('r1', '/docs/deep/one.md', 'add', '', 'one\n', ['/docs', '/docs/deep'])],
    });
    await folder.actions.undoLatestChangeForPath('/docs/deep/one.md');
    await folder.settle();
    expect(folder.files.has('/docs/deep/one.md')).toBe(false);
    expect(Array.from(folder.folders).sort()).toEqual(['/docs']);
    expect(folder.state().changeHistory).toMatchObject([{ path: '/docs/two.md', createdFolders: ['/docs'] }]);

    await folder.actions.undoLatestChangeForPath('/docs/two.md');
    await folder.settle();
    expect(Array.from(folder.folders)).toEqual([]);
    expect(Object.fromEntries(folder.files)).toEqual({ '/keep.txt': 'k\n' });
  });
});

describe('reverting the whole record', () => {
  it('keeps a file edited after its change, reverts the others and names the one kept', async () => {
    const folder = await openedFolder({ 'a.txt': 'a\n', 'b.txt': 'b\n' });
    await editAndSave(folder, '/a.txt', 'A\n');
    await editAndSave(folder, '/b.txt', 'B\n');
    folder.files.set('/b.txt', 'B\nby hand\n');
    await expect(folder.actions.revertLastMessage()).rejects.toThrow(new ChangedSinceError(['/b.txt'], 'reverted'));
    await folder.settle();
    expect(Object.fromEntries(folder.files)).toEqual({ '/a.txt': 'a\n', '/b.txt': 'B\nby hand\n' });
    expect(Object.keys(folder.state().changeMetaByPath)).toEqual(['/b.txt']);
    expect(folder.state().changeHistory.map((record) => record.path)).toEqual(['/b.txt']);
  });

  it('undoes the newest change when no path is marked changed', async () => {
    const folder = await openedFolder({ 'a.txt': 'after\n' });
    folder.actions.setWorkspaceState({ changeHistory: [{ ...agentRecord('r1', '/a.txt', 'modify', 'before\n', 'after\n'), source: 'human' }] });
    await folder.actions.revertLastMessage();
    await folder.settle();
    expect(folder.files.get('/a.txt')).toBe('before\n');
    expect(folder.state().changeHistory).toEqual([]);
  });

  it('steps back one change at a time through a path with no original kept', async () => {
    const folder = await openedFolder({ 'a.txt': 'three\n' });
    folder.actions.setWorkspaceState({
      changeMetaByPath: { '/a.txt': agentMeta('modified') },
      changeHistory: [agentRecord('r22', '/a.txt', 'modify', 'two\n', 'three\n'), agentRecord('r1', '/a.txt', 'modify', 'one\n', 'two\n')],
    });
    await folder.actions.revertLastMessage();
    await folder.settle();
    expect(folder.files.get('/a.txt')).toBe('one\n');
    expect(folder.state().changeHistory).toEqual([]);
    expect(folder.state().changeMetaByPath).toEqual({});
  });
});
