// The agent's writes the window hears of, gathered into one change of the
// store a frame; the writes that are not the agent's own go into the ledger.
import { invokeCore } from '../../core/bridge';
import { windowViewStore } from '../../lanes/windowView';
import { getWorkspaceSnapshot, type WorkspaceUpdate } from '../store';
import { refreshTabContent } from '../tabs';
import { applyAgentWrites, changeRecordId, mergeAgentWrite, type AgentWrite, type AnnouncedChange } from './applyChanges';
import { isIgnoredPath, isInternalPath, workspacePathOf } from './pathRules';
import type { SyncFrames } from './syncFrames';

/** Takes a write announced at `rawPath` into the next frame's batch. */
export type QueueAgentWrite = (rawPath: string, change: AnnouncedChange) => void;

export function createAgentWrites(frames: SyncFrames, setWorkspaceState: (update: WorkspaceUpdate) => void): QueueAgentWrite {
  const pendingWrites = new Map<string, AgentWrite>();
  let writesFrame = false;
  const flushWrites = () => {
    writesFrame = false;
    const state = getWorkspaceSnapshot();
    const folder = state.desktopWorkspace?.rootPath ?? '';
    const writes = Array.from(pendingWrites.values())
      .map((write) => ({ ...write, path: workspacePathOf(write.path, folder) }))
      .filter((write) => !isInternalPath(write.path) && !isIgnoredPath(write.path));
    pendingWrites.clear();
    if (writes.length === 0) return;
    recordInLedger(writes, folder);
    const now = Date.now();
    let reread: string[] = [];
    setWorkspaceState((current) => {
      const outcome = applyAgentWrites(current, writes, now);
      reread = outcome.reread;
      return outcome.patch;
    });
    for (const path of reread) {
      invokeCore('vantor_read_file', { path, workspaceRootPath: folder }).then(
        (content) => {
          if (!frames.isLive() || typeof content !== 'string') return;
          setWorkspaceState((current) => ({
            openTabs: refreshTabContent(current.openTabs, path, content),
          }));
        },
        (error) => console.warn('[workspace] Failed to refresh open tab after thin bot write:', error),
      );
    }
  };
  return (rawPath, change) => {
    pendingWrites.set(rawPath, mergeAgentWrite(pendingWrites.get(rawPath), change));
    if (!writesFrame) {
      writesFrame = true;
      frames.frame(flushWrites);
    }
  };
}

/**
 * Writes whose text before and after are known and differ go into the
 * workspace's mutation ledger. The agent's own writes are left out: the core
 * records them when it applies them, and a second entry would make an undo
 * roll back the window's copy instead of the core's.
 */
function recordInLedger(writes: AgentWrite[], folder: string): void {
  if (!folder) return;
  const threadId = windowViewStore.get().deskChatId;
  const now = Date.now();
  for (const write of writes) {
    const before = write.beforeContent ?? write.originalContent;
    if (write.content === undefined || before === undefined || before === write.content) continue;
    if (write.source === 'bot') continue;
    const mutation = {
      id: changeRecordId(now),
      threadId,
      turnId: '',
      toolName: 'workspace_human',
      createdAt: new Date(now).toISOString(),
      summary: '',
      source: 'human',
      files: [{ path: write.path, operation: write.action === 'add' || write.action === 'addDir' ? 'add' : 'modify', beforeContent: before, afterContent: write.content }],
    };
    invokeCore('vantor_record_workspace_mutation', { folder, args: { mutation } }).catch((error) =>
      console.warn('[workspace-brain] Failed to record bot workspace mutation:', error),
    );
  }
}
