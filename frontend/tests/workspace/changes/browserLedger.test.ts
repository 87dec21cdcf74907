// @vitest-environment node
import { afterEach, beforeAll, describe, expect, it } from 'vitest';

import { buildChangeRecord } from '../../../src/workspace/changes/changeRecord';
import {
  getLatestWorkspaceMutation,
  markWorkspaceMutationRolledBack,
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
