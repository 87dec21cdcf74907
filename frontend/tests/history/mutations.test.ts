// @vitest-environment node
import { createHash } from 'node:crypto';
import { describe, expect, it } from 'vitest';

import { fileRows, useHistoryCopy } from './historyFileRows';

const copy = useHistoryCopy();

const snapshots = () => fileRows(copy.root, 'SELECT id, content, byte_length, line_count FROM file_snapshots ORDER BY content');

describe('the mutation ledger', () => {
  it('stores one snapshot per content, shared by digest', async () => {
    await copy.db.recordMutation(copy.root, { id: 'm1', toolName: 'edit', files: [{ path: 'a.ts', beforeContent: 'same\r\nbefore', afterContent: 'one' }] });
    await copy.db.recordMutation(copy.root, { id: 'm2', reason: 'tidy', files: [{ path: 'b.ts', beforeContent: 'same\nbefore', afterContent: 'été' }] });
    const digest = (text: string) => `sha256:${createHash('sha256').update(text).digest('hex')}`;
    expect(await snapshots()).toEqual([
      { id: digest('one'), content: 'one', byte_length: 3, line_count: 1 },
      { id: digest('same\nbefore'), content: 'same\nbefore', byte_length: 11, line_count: 2 },
      { id: digest('été'), content: 'été', byte_length: 5, line_count: 1 },
    ]);
    expect(await fileRows(copy.root, 'SELECT id, tool_name, status FROM workspace_mutations ORDER BY id')).toEqual([
      { id: 'm1', tool_name: 'edit', status: 'applied' },
      { id: 'm2', tool_name: 'tidy', status: 'applied' },
    ]);
  });

  it('prunes snapshots only when no file row refers to them', async () => {
    await copy.db.recordMutation(copy.root, { id: 'm1', files: [{ path: 'a.ts', beforeContent: 'same', afterContent: 'one' }] });
    await copy.db.recordMutation(copy.root, { id: 'm2', files: [{ path: 'b.ts', beforeContent: 'same', afterContent: 'two' }] });
    await copy.db.markRolledBack(copy.root, { mutationId: 'm1', rollbackMutationId: 'undo-1', rolledBackAt: '2026-02-02T00:00:00Z' });
    await copy.db.markRolledBack(copy.root, { mutationId: 'm2' });
    expect(await fileRows(copy.root, "SELECT status, rolled_back_at, rollback_mutation_id FROM workspace_mutations WHERE id = 'm1'")).toEqual([
      { status: 'rolled_back', rolled_back_at: '2026-02-02T00:00:00Z', rollback_mutation_id: 'undo-1' },
    ]);
    expect((await snapshots()).map((row) => row.content)).toEqual(['one', 'same', 'two']);

    // Rewriting m1 with another after-content leaves its old one unreferenced.
    await copy.db.recordMutation(copy.root, { id: 'm1', files: [{ path: 'a.ts', beforeContent: 'same', afterContent: 'three' }] });
    expect((await snapshots()).map((row) => row.content)).toEqual(['same', 'three', 'two']);
  });

  it('answers the newest applied mutation, of a path when given, with its files and contents', async () => {
    await copy.db.recordMutation(copy.root, {
      id: 'old',
      threadId: 'th',
      turnId: 'tu',
      toolCallId: 'call',
      rawEventStorageId: 'tu:1',
      toolName: 'edit',
      createdAt: '2026-01-01T10:00:00Z',
      summary: { note: 1 },
      files: [
        { path: '\\src\\\\z.ts', operation: 'add', beforeContent: '', afterContent: 'z' },
        { path: 'src//a.ts', mode: 'replace', blockId: 'b', range: { start: 1, end: 2 }, args: { x: 1 }, beforeContent: 'a0', afterContent: 'a1' },
      ],
    });
    // Later by date though earlier as text.
    await copy.db.recordMutation(copy.root, { id: 'newer', createdAt: '2026-01-01T11:00:00+00:00', files: [{ path: '/other.ts', afterContent: 'o' }] });
    await copy.db.recordMutation(copy.root, { id: 'newest', createdAt: '2026-01-01T12:00:00Z', files: [{ path: '/src/a.ts', beforeContent: 'a1', afterContent: 'a2' }] });
    await copy.db.markRolledBack(copy.root, { mutationId: 'newest' });

    expect((await copy.db.latestMutation(copy.root))?.id).toBe('newer');
    expect(await copy.db.latestMutation(copy.root, { path: 'src/a.ts' })).toEqual({
      id: 'old',
      threadId: 'th',
      turnId: 'tu',
      rawEventStorageId: 'tu:1',
      toolCallId: 'call',
      toolName: 'edit',
      status: 'applied',
      createdAt: '2026-01-01T10:00:00Z',
      summary: { note: 1 },
      files: [
        {
          path: '/src/a.ts',
          operation: 'modify',
          mode: 'replace',
          blockId: 'b',
          range: { start: 1, end: 2 },
          args: { x: 1 },
          beforeContent: 'a0',
          afterContent: 'a1',
          beforeSha256: createHash('sha256').update('a0').digest('hex'),
          afterSha256: createHash('sha256').update('a1').digest('hex'),
        },
        expect.objectContaining({ path: '/src/z.ts', operation: 'add', beforeContent: '', afterContent: 'z' }),
      ],
    });
    expect((await copy.db.latestMutation(copy.root, { path: '/other.ts' }))?.files[0]).toMatchObject({ beforeContent: '', afterContent: 'o' });
    expect(await copy.db.latestMutation(copy.root, { path: '/none.ts' })).toBeNull();
  });

  it.each([
    ['a mutation without an id', () => copy.db.recordMutation(copy.root, { id: ' ', files: [{ path: 'a' }] }), 'mutation.id is required'],
    ['a mutation without files', () => copy.db.recordMutation(copy.root, { id: 'm', files: [] }), 'mutation.files is required'],
    ['a rollback without a mutation id', () => copy.db.markRolledBack(copy.root, { mutationId: '' }), 'mutationId is required'],
  ])('fails %s', async (_, run, message) => {
    await expect(run()).rejects.toThrow(message);
  });
});
