import { afterEach, describe, expect, it } from 'vitest';

import { DEFAULT_WINDOW_VIEW, windowViewStore } from '../../../src/lanes/windowView';
import { ChangedSinceError } from '../../../src/workspace/changes/changedSince';
import { MOVE_INTO_ITSELF, SOURCE_NOT_FOUND, TARGET_NOT_FOLDER, existsAt } from '../../../src/workspace/actions/entryMoves';
import type { LedgerEntry } from '../../support/scriptedFolder';
import { openedFolder } from './harness';

const ORIGINAL = 'line one\r\nline two\r\n';

afterEach(() => {
  delete (window as any).__QUORVEX__;
  delete (window as any).__vantorUndoPaths;
  windowViewStore.publish({ ...DEFAULT_WINDOW_VIEW });
});

async function editAndSave(folder: Awaited<ReturnType<typeof openedFolder>>, path: string, text: string) {
  folder.actions.openFileTab({ kind: 'file', path, name: path.split('/').pop()! }, { mode: 'edit' });
  await folder.settle();
  folder.actions.updateTabContent(path, text);
  await folder.actions.saveActiveTab();
  await folder.settle();
}

describe('saving and undoing a file', () => {
  it('records the save in the ledger and undoes it to the exact bytes', async () => {
    windowViewStore.publish({ ...DEFAULT_WINDOW_VIEW, deskChatId: 'desk-7' });
    const folder = await openedFolder({ 'src/app.ts': ORIGINAL });
    await editAndSave(folder, '/src/app.ts', 'line one\nline 2\n');

    expect(folder.files.get('/src/app.ts')).toBe('line one\nline 2\n');
    expect(folder.state().changeMetaByPath['/src/app.ts']).toMatchObject({ status: 'modified', lastModifiedBy: 'human' });
    expect(folder.ledger).toHaveLength(1);
    expect(folder.ledger[0]).toMatchObject({ toolName: 'workspace_save_file', threadId: 'desk-7' });
    expect(folder.ledger[0].id).toMatch(/^change:\d+-[0-9a-z]+$/);
    expect(folder.ledger[0].files).toEqual([{ path: '/src/app.ts', operation: 'modify', beforeContent: ORIGINAL, afterContent: 'line one\nline 2\n' }]);

    await folder.actions.undoLatestChangeForPath('/src/app.ts');
    await folder.settle();
    expect(folder.files.get('/src/app.ts')).toBe(ORIGINAL);
    expect(folder.state().changeMetaByPath).toEqual({});
    expect(folder.state().changeHistory).toEqual([]);
    expect(folder.state().openTabs[0]).toMatchObject({ content: ORIGINAL, isDirty: false });
  });

  it('keeps every save so that each undo steps back one save', async () => {
    const folder = await openedFolder({ 'a.txt': 'one\n' });
    await editAndSave(folder, '/a.txt', 'one\ntwo\n');
    await editAndSave(folder, '/a.txt', 'one\ntwo\nthree\n');
    expect(folder.state().changeHistory.map((r) => r.afterContent)).toEqual(['one\ntwo\nthree\n', 'one\ntwo\n']);

    await folder.actions.undoLatestChangeForPath('/a.txt');
    await folder.settle();
    expect(folder.files.get('/a.txt')).toBe('one\ntwo\n');
    expect(folder.state().changeMetaByPath['/a.txt']).toMatchObject({ status: 'modified', diffStats: { added: 1, removed: 0 } });

    await folder.actions.undoLatestChangeForPath('/a.txt');
    await folder.settle();
    expect(folder.files.get('/a.txt')).toBe('one\n');
    expect(folder.state().changeMetaByPath).toEqual({});
  });

  it('forgets the change when the saved text is the original again', async () => {
    const folder = await openedFolder({ 'a.txt': 'one\n' });
    await editAndSave(folder, '/a.txt', 'two\n');
    await editAndSave(folder, '/a.txt', 'one\n');
    expect(folder.state().changeMetaByPath).toEqual({});
    expect(folder.state().changeHistory).toEqual([]);
    expect(folder.state().originalContentByPath).toEqual({});
  });

  it('marks a file created in the window as added; undoing it deletes the file and closes its tab', async () => {
    const folder = await openedFolder({ 'README.md': '# r\n' });
    const path = await folder.actions.createFile('/src', 'new.ts');
    expect(path).toBe('/src/new.ts');
    await editAndSave(folder, '/src/new.ts', 'export {};\n');
    expect(folder.state().changeMetaByPath['/src/new.ts']?.status).toBe('added');

    await folder.actions.undoLatestChangeForPath('/src/new.ts');
    await folder.settle();
    expect(folder.files.has('/src/new.ts')).toBe(false);
    expect(folder.state().openTabs).toEqual([]);
    expect(folder.state().activeTabPath).toBeNull();
  });
});

describe('rolling back through the ledger', () => {
  const agentChange = (folder: Awaited<ReturnType<typeof openedFolder>>, before: string, after: string) => {
    folder.ledger.push({
      id: 'agent-1',
      threadId: 'chat-3',
      turnId: 'turn-9',
      toolName: 'edit',
      status: 'applied',
      files: [{ path: '/a.txt', operation: 'modify', beforeContent: before, afterContent: after }],
    });
    folder.files.set('/a.txt', after);
    folder.actions.setWorkspaceState({
      changeMetaByPath: { '/a.txt': { status: 'modified', lastModifiedBy: 'bot', lastModifiedAt: new Date().toISOString(), diffStats: { added: 1, removed: 1 }, rollbackable: false } },
    });
  };

  it('restores the ledger text, records the undo and marks the agent change rolled back', async () => {
    const folder = await openedFolder({ 'a.txt': 'before\n' });
    agentChange(folder, 'before\n', 'after\n');
    await folder.actions.undoLatestChangeForPath('/a.txt');
    await folder.settle();
    expect(folder.files.get('/a.txt')).toBe('before\n');
    const undo = folder.ledger.find((entry) => entry.toolName === 'workspace_undo');
    expect(undo).toMatchObject({ threadId: 'chat-3', turnId: 'turn-9', summary: { rolledBackMutationId: 'agent-1' } });
    expect(undo?.id).toMatch(/^rollback:/);
    expect(undo?.files).toEqual([{ path: '/a.txt', operation: 'undo', beforeContent: 'after\n', afterContent: 'before\n' }]);
    expect(folder.ledger[0]).toMatchObject({ status: 'rolled_back', rollbackMutationId: undo?.id });
    expect(folder.state().changeMetaByPath).toEqual({});
  });

  it('undoes the newest of two restored agent changes alone, then the one before it', async () => {
    const folder = await openedFolder({ 'a.txt': 'one\n' });
    const edit = (id: string, before: string, after: string): LedgerEntry => ({
      id,
      threadId: 'chat-3',
      turnId: `turn-${id}`,
      toolName: 'files_make_edits',
      status: 'applied',
      files: [{ path: '/a.txt', operation: 'modify', beforeContent: before, afterContent: after }],
    });
    folder.ledger.push(edit('e1', 'one\n', 'two\n'), edit('e2', 'two\n', 'three\n'));
    folder.files.set('/a.txt', 'three\n');
    const record = (id: string, before: string, after: string, createdAt: string) => ({
      id: `ledger:${id}`,
      path: '/a.txt',
      operation: 'modify' as const,
      source: 'bot' as const,
      beforeContent: before,
      afterContent: after,
      diffStats: { added: 1, removed: 1 },
      createdAt,
    });
    folder.actions.setWorkspaceState({
      changeMetaByPath: { '/a.txt': { status: 'modified', lastModifiedBy: 'bot', lastModifiedAt: '2026-12-19T10:02:00Z', diffStats: { added: 1, removed: 1 }, rollbackable: true } },
      originalContentByPath: { '/a.txt': 'one\n' },
      changeHistory: [record('e2', 'two\n', 'three\n', '2026-12-19T10:02:00Z'), record('e1', 'one\n', 'two\n', '2026-12-19T10:01:00Z')],
    });

    await folder.actions.undoLatestChangeForPath('/a.txt');
    await folder.settle();
    expect(folder.files.get('/a.txt')).toBe('two\n');
    expect(folder.state().changeHistory.map((entry) => entry.id)).toEqual(['ledger:e1']);
    expect(folder.state().changeMetaByPath['/a.txt']).toMatchObject({ status: 'modified' });

    await folder.actions.undoLatestChangeForPath('/a.txt');
    await folder.settle();
    expect(folder.files.get('/a.txt')).toBe('one\n');
    expect(folder.state().changeHistory).toEqual([]);
    expect(folder.ledger.filter((entry) => entry.status === 'rolled_back').map((entry) => entry.id)).toEqual(['e1', 'e2']);
  });

  it('refuses when the file changed after the agent change', async () => {
    const folder = await openedFolder({ 'a.txt': 'before\n' });
    agentChange(folder, 'before\n', 'after\n');
    folder.files.set('/a.txt', 'after\nand more by hand\n');
    await expect(folder.actions.undoLatestChangeForPath('/a.txt')).rejects.toThrow(new ChangedSinceError('/a.txt'));
    await folder.settle();
    expect(folder.files.get('/a.txt')).toBe('after\nand more by hand\n');
    expect(folder.ledger.map((entry) => entry.status)).toEqual(['applied']);
  });
});

describe('undoing a file the agent created', () => {
  const agentCreated = (folder: Awaited<ReturnType<typeof openedFolder>>, content: string) => {
    folder.ledger.push({
      id: 'agent-create',
      threadId: 'chat-3',
      turnId: 'turn-9',
      toolName: 'files_create_new',
      status: 'applied',
      files: [{ path: '/notes.txt', operation: 'create', beforeContent: '', afterContent: content }],
    });
    folder.files.set('/notes.txt', content);
    folder.actions.setWorkspaceState({
      changeMetaByPath: { '/notes.txt': { status: 'added', lastModifiedBy: 'bot', lastModifiedAt: new Date().toISOString(), diffStats: { added: 2, removed: 0 }, rollbackable: false } },
    });
  };

  it('removes the file instead of leaving it empty', async () => {
    const folder = await openedFolder({ 'a.txt': 'a\n' });
    agentCreated(folder, 'one\ntwo\n');
    await folder.actions.undoLatestChangeForPath('/notes.txt');
    await folder.settle();
    expect(folder.files.has('/notes.txt')).toBe(false);
    expect(folder.ledger.find((entry) => entry.toolName === 'workspace_undo')?.files).toEqual([{ path: '/notes.txt', operation: 'undo', beforeContent: 'one\ntwo\n', afterContent: '' }]);
    expect(folder.ledger[0]).toMatchObject({ status: 'rolled_back' });
    expect(folder.state().changeMetaByPath).toEqual({});
  });

  it('keeps the file when it was edited after the agent made it', async () => {
    const folder = await openedFolder({ 'a.txt': 'a\n' });
    agentCreated(folder, 'one\ntwo\n');
    folder.files.set('/notes.txt', 'one\ntwo\nthree by hand\n');
    await expect(folder.actions.undoLatestChangeForPath('/notes.txt')).rejects.toThrow(new ChangedSinceError('/notes.txt'));
    await folder.settle();
    expect(folder.files.get('/notes.txt')).toBe('one\ntwo\nthree by hand\n');
    expect(folder.ledger.map((entry) => entry.status)).toEqual(['applied']);
  });
});

describe('moving', () => {
  it.each([
    ['a folder into itself', '/src', '/src/lib', MOVE_INTO_ITSELF],
    ['a path not in the tree', '/nope.ts', '/src', SOURCE_NOT_FOUND],
    ['onto a file', '/README.md', '/src/app.ts', TARGET_NOT_FOLDER],
    ['onto an existing name', '/lib/app.ts', '/src', existsAt('/src/app.ts')],
  ])('refuses %s', async (_case, from, to, message) => {
    const folder = await openedFolder({ 'src/app.ts': 'a', 'src/lib/x.ts': 'x', 'lib/app.ts': 'b', 'README.md': 'r' });
    await expect(folder.actions.moveEntry(from, to)).rejects.toThrow(message);
  });

  it('answers the source when it already lies in the target', async () => {
    const folder = await openedFolder({ 'src/app.ts': 'a' });
    expect(await folder.actions.moveEntry('/src', '/')).toBe('/src');
    expect(folder.shell.calls.some((call) => call.cmd === 'vantor_move_path')).toBe(false);
  });

  it('moves a folder and a file inside it as the folder alone, and re-paths open tabs', async () => {
    const folder = await openedFolder({ 'src/app.ts': 'a', 'dest/keep.txt': 'k' });
    folder.actions.openFileTab({ kind: 'file', path: '/src/app.ts', name: 'app.ts' });
    await folder.settle();
    expect(await folder.actions.moveEntries(['/src/app.ts', '/src'], '/dest')).toEqual(['/dest/src']);
    expect(folder.files.get('/dest/src/app.ts')).toBe('a');
    expect(folder.state().activeTabPath).toBe('/dest/src/app.ts');
  });
});

describe('deleting, duplicating and uploading', () => {
  it('deletes a folder and a file inside it as the folder only, closing their tabs', async () => {
    const folder = await openedFolder({ 'src/app.ts': 'a\n', 'keep.md': 'k' });
    folder.actions.openFileTab({ kind: 'file', path: '/src/app.ts', name: 'app.ts' });
    await folder.settle();
    await folder.actions.deleteEntries(['/src/app.ts', '/src']);
    expect(folder.shell.calls.filter((call) => call.cmd === 'vantor_delete_file').map((call) => call.args.path)).toEqual(['/src']);
    expect(folder.state().openTabs).toEqual([]);
  });

  it('records a deleted file so that undo brings it back', async () => {
    const folder = await openedFolder({ 'a.txt': 'alpha\n' });
    await folder.actions.deleteEntry('/a.txt');
    expect(folder.state().changeMetaByPath['/a.txt']?.status).toBe('deleted');
    expect(folder.ledger[0]).toMatchObject({ toolName: 'workspace_delete_file' });
    await folder.actions.undoLatestChangeForPath('/a.txt');
    await folder.settle();
    expect(folder.files.get('/a.txt')).toBe('alpha\n');
  });

  it.each([
    ['/src/app.ts', '/src/app-copy.ts'],
    ['/Makefile', '/Makefile-copy'],
    ['/.env', '/.env-copy'],
  ])('duplicates %s as %s, marked added', async (path, copy) => {
    const folder = await openedFolder({ [path]: 'x\n' });
    expect(await folder.actions.duplicateFile(path)).toBe(copy);
    expect(folder.files.get(copy)).toBe('x\n');
    expect(folder.state().changeMetaByPath[copy]?.status).toBe('added');
    expect(folder.ledger[0]).toMatchObject({ toolName: 'workspace_duplicate_file' });
  });

  it('uploads over an existing file with equal content without a change record', async () => {
    const folder = await openedFolder({ 'notes.txt': 'same\n' });
    const written = await folder.actions.uploadFilesToWorkspace('/', [
      { name: 'notes.txt', content: 'same\n' },
      { name: 'C:\\Users\\me\\new.md', content: '# new\n' },
    ]);
    expect(written).toEqual(['/notes.txt', '/new.md']);
    expect(Object.keys(folder.state().changeMetaByPath)).toEqual(['/new.md']);
    expect(folder.ledger.map((entry) => entry.toolName)).toEqual(['workspace_upload_file']);
  });

  it('skips protected paths', async () => {
    const folder = await openedFolder({ 'a.txt': 'a' });
    expect(await folder.actions.uploadFilesToWorkspace('/.git', [{ name: 'x', content: 'y' }])).toEqual([]);
    await folder.actions.deleteEntry('/node_modules/pkg');
    expect(folder.shell.calls.some((call) => call.cmd === 'vantor_delete_file')).toBe(false);
  });
});

describe('the whole change record', () => {
  it('reverts every changed path to its baseline', async () => {
    const folder = await openedFolder({ 'a.txt': 'a\n', 'b.txt': 'b\n' });
    await editAndSave(folder, '/a.txt', 'A\n');
    await editAndSave(folder, '/b.txt', 'B\n');
    const created = await folder.actions.createFile('/', 'c.txt');
    await editAndSave(folder, created!, 'c\n');
    await folder.actions.revertLastMessage();
    await folder.settle();
    expect(Object.fromEntries(folder.files)).toEqual({ '/a.txt': 'a\n', '/b.txt': 'b\n' });
    expect(folder.state().changeMetaByPath).toEqual({});
    expect(folder.state().changeHistory).toEqual([]);
  });

  it('dismisses the record without touching files', async () => {
    const folder = await openedFolder({ 'a.txt': 'a\n' });
    await editAndSave(folder, '/a.txt', 'A\n');
    folder.actions.setTabMode('/a.txt', 'diff');
    folder.actions.dismissChanges();
    expect(folder.files.get('/a.txt')).toBe('A\n');
    expect(folder.state().changeMetaByPath).toEqual({});
    expect(folder.state().openTabs[0]).toMatchObject({ mode: 'preview', isDirty: false, originalContent: 'A\n' });
  });
});
