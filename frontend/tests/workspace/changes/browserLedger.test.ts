// @vitest-environment node
import { afterEach, beforeAll, describe, expect, it } from 'vitest';

import { buildChangeRecord } from '../../../src/workspace/changes/changeRecord';
import {
  getLatestWorkspaceMutation,
  markWorkspaceMutationRolledBack,
  readLedgerMutation,
  recordChangeAsMutation,
  recordWorkspaceMutation,
} from '../../../src/workspace/changes/ledger';
import { defaultWorkspaceState } from '../../../src/workspace/defaults';
import { workspaceStore } from '../../../src/workspace/store';
import { memoryFolder } from '../../support/memoryDirectory';
import { startHistoryEngine } from '../../history/historyFileRows';

// The ledger's first load of the history module is not part of any case either.
beforeAll(async () => {
  await startHistoryEngine();
  await import('../../../src/history/pageHistory');
});

afterEach(() => workspaceStore.seed(defaultWorkspaceState()));

describe('the mutation ledger of a browser folder', () => {
  it("keeps the window's changes in the working copy's history and rolls them back there", async () => {
    const copy = await memoryFolder('copy');
    workspaceStore.seed({ ...defaultWorkspaceState(), opfsRootHandle: copy });
    const record = buildChangeRecord('/src/a.ts', 'modify', 'human', 'one\n', 'two\n');

    await recordChangeAsMutation(record, '', 'chat-1');
    const latest = await getLatestWorkspaceMutation('/src/a.ts', '');
    expect(latest).toMatchObject({
      id: `change:${record!.id}`,
      threadId: 'chat-1',
      toolName: 'workspace_ui',
      files: [{ path: '/src/a.ts', operation: 'modify', beforeContent: 'one\n', afterContent: 'two\n' }],
    });

    await markWorkspaceMutationRolledBack(latest!.id, 'undo-1', '', '');
    expect(await getLatestWorkspaceMutation('/src/a.ts', '')).toBeNull();
    await expect(markWorkspaceMutationRolledBack('', '', '', '')).rejects.toThrow('mutationId is required');
  });

  it('answers null without a browser folder', async () => {
    const mutation = { id: 'm', toolName: 'x', createdAt: '', summary: {}, files: [] };
    expect(await recordWorkspaceMutation(mutation, '')).toBeNull();
    expect(await getLatestWorkspaceMutation('/a', '')).toBeNull();
    expect(await markWorkspaceMutationRolledBack('m', '', '', '')).toBeNull();
  });
});

describe("a ledger mutation as the core answers it", () => {
  const core = {
    id: 'm-agent',
    threadId: 'chat-a',
    turnId: 'turn-1',
    toolName: 'workspace_edit_file',
    status: 'applied',
    createdAt: '2027-01-01T00:00:00Z',
    summary: null,
    files: [
      { path: 'drafts/plan.md', operation: 'create', mode: null, blockId: null, beforeSha256: null, afterSha256: 'sha256:x', beforeContent: '', afterContent: '# Plan\n', createdFolders: ['drafts'] },
    ],
  };

  it('reads its files, the folders a write made and the turn it came from', () => {
    expect(readLedgerMutation(core)).toEqual({
      id: 'm-agent',
      threadId: 'chat-a',
      turnId: 'turn-1',
      toolName: 'workspace_edit_file',
      createdAt: '2027-01-01T00:00:00Z',
      files: [{ path: 'drafts/plan.md', operation: 'add', beforeContent: '', afterContent: '# Plan\n', createdFolders: ['/drafts'] }],
    });
  });

  it('reads no key the core never writes', () => {
    const snake = { id: 'm-old', thread_id: 'chat-a', tool_name: 'x', created_at: 't', files: [{ path: 'a', operation: 'modify', before_content: 'one', after_content: 'two' }] };
    expect(readLedgerMutation(snake as unknown as Parameters<typeof readLedgerMutation>[0])).toEqual({
      id: 'm-old',
      threadId: '',
      turnId: '',
      toolName: '',
      createdAt: '',
      files: [{ path: 'a', operation: 'modify', beforeContent: '', afterContent: '', createdFolders: [] }],
    });
  });
});
