// What the file tree reads of the workspace store: the tree itself, the
// folder's root, the chat chips, the agent's file policy, the platform and
// link, whether a browser folder holds edits not yet on disk, and the changes.
import { isDesktopShell } from '../../../core/bridge';
import { useWorkspaceSelector } from '../../../workspace/store';
import { hasUncommittedChanges, workspaceSyncInput } from '../workspaceSync';

export function useFileTreeStore(yolo: boolean) {
  const { fileTree, root, chatChips, policy, platform, linkStatus } = useWorkspaceSelector((s) => ({
    fileTree: s.fileTree,
    root: s.desktopWorkspace?.rootPath ?? '',
    chatChips: s.chatChips,
    policy: s.aiFilePolicy,
    platform: s.platform,
    linkStatus: s.linkStatus,
  }));
  const { uncommitted, committing } = useWorkspaceSelector(
    (s) => ({ uncommitted: !isDesktopShell() && hasUncommittedChanges(workspaceSyncInput(s, yolo)), committing: s.syncStatus === 'committing' }),
    [yolo],
  );
  const changes = useWorkspaceSelector((s) => ({
    changeMetaByPath: s.changeMetaByPath,
    changeHistory: s.changeHistory,
    originalContentByPath: s.originalContentByPath,
  }));
  return { fileTree, root, chatChips, policy, platform, linkStatus, uncommitted, committing, changes };
}
