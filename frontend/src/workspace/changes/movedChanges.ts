// A move or rename the user makes of a file the change record holds: kept in
// the ledger as one mutation that takes the text away from the old path and
// puts it at the new one, so that the record restored after a reload or a
// restart follows the file to its new name.
import { canRecordMutations, recordWorkspaceMutation } from './ledger';
import type { MutationFile, WorkspaceMutation } from './changeRecord';
import { changeId } from './changeRecord';

/** The tool name of a move in the ledger; not a change of its own to undo. */
export const MOVE_TOOL = 'workspace_move_path';

export interface MovedFile {
  from: string;
  to: string;
  text: string;
}

export function moveMutation(moved: readonly MovedFile[], threadId: string, now: Date = new Date()): WorkspaceMutation {
  const files: MutationFile[] = moved.flatMap((file) => [
    { path: file.from, operation: 'delete' as const, beforeContent: file.text, afterContent: '' },
    { path: file.to, operation: 'add' as const, beforeContent: '', afterContent: file.text },
  ]);
  const mutation: WorkspaceMutation = {
    id: `move:${changeId(now.getTime())}`,
    toolName: MOVE_TOOL,
    createdAt: now.toISOString(),
    summary: { source: 'human', moved: moved.map((file) => ({ from: file.from, to: file.to })) },
    files,
  };
  if (threadId) mutation.threadId = threadId;
  return mutation;
}

/** Records the move when the ledger can be written; a failure is only logged. */
export async function recordMove(moved: readonly MovedFile[], folderHandle: unknown, root: string, threadId: string): Promise<void> {
  if (moved.length === 0 || !canRecordMutations(folderHandle, root)) return;
  await recordWorkspaceMutation(moveMutation(moved, threadId), root).catch((error) =>
    console.warn('[workspace-brain] Failed to record workspace mutation:', error),
  );
}
