// Moving, deleting and uploading entries of the folder, loaded on the first such action.
import type { WorkspaceActionContext } from './context';
import { createEntryDelete } from './entryDeletes';
import { createEntryMoves } from './entryMoves';
import { createUploads } from './uploads';

export function createEntryOperations(ctx: WorkspaceActionContext, reload: (what: string) => Promise<unknown>) {
  return {
    ...createEntryMoves(ctx, reload),
    deleteEntry: createEntryDelete(ctx, reload),
    uploadFilesToWorkspace: createUploads(ctx, reload),
  };
}

export type EntryOperations = ReturnType<typeof createEntryOperations>;
