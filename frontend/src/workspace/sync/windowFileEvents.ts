// The window's own file events: a batch of disk changes, one announced change
// of the tree, and the text a file held before a write.
import { folderList } from '../changes/pathNames';
import { sameRoot } from '../paths';
import { getWorkspaceSnapshot, type WorkspaceUpdate } from '../store';
import { actionOf, applyAnnouncedChange, applyDiskBatch, normalizeDiskChange, validBinarySizes, validDiffStats, type AnnouncedChange } from './applyChanges';
import type { QueueAgentWrite } from './agentWrites';
import { isIgnoredPath, isInternalPath, workspacePathOf } from './pathRules';
import { markRecentWrite, takeUndoEcho } from './recentWrites';
import { payloadObject, text, type SyncFrames } from './syncFrames';

type SetWorkspaceState = (update: WorkspaceUpdate) => void;

export function onDiskBatch(setWorkspaceState: SetWorkspaceState) {
  return (event: Event) => {
    const detail = payloadObject((event as CustomEvent).detail);
    const list = Array.isArray(detail.changes) ? (detail.changes as Record<string, unknown>[]) : [];
    const state = getWorkspaceSnapshot();
    const base = state.desktopWorkspace?.rootPath ?? '';
    const changes = list.map((change) => normalizeDiskChange(payloadObject(change), base)).filter((c) => c !== null);
    if (changes.length === 0) return;
    setWorkspaceState((current) => applyDiskBatch(current, changes));
  };
}

/** The announced change the event's detail names. */
function announcedChange(detail: Record<string, unknown>, rawPath: string): AnnouncedChange {
  return {
    action: actionOf(detail.action),
    path: rawPath,
    oldPath: text(detail.oldPath),
    newPath: text(detail.newPath),
    content: text(detail.content),
    beforeContent: text(detail.beforeContent),
    originalContent: text(detail.originalContent),
    source: text(detail.source),
    diffStats: validDiffStats(detail.diffStats),
    internalWorkspaceBrain: detail.internalWorkspaceBrain === true,
    copyFolder: detail.copyFolder === true,
    fromDisk: detail.fromDisk === true,
    createdFolders: folderList(detail.createdFolders),
    binarySizes: validBinarySizes(detail.binarySizes) ?? undefined,
  };
}

export function onTreeChanged(setWorkspaceState: SetWorkspaceState, refreshTree: () => Promise<unknown>, queueAgentWrite: QueueAgentWrite) {
  return (event: Event) => {
    const detail = payloadObject((event as CustomEvent).detail);
    const rawPath = text(detail.path);
    if (!rawPath) return;
    const detailRoot = text(detail.rootPath)?.trim() ?? '';
    const state = getWorkspaceSnapshot();
    const openRoot = state.desktopWorkspace?.rootPath ?? '';
    if (detailRoot && openRoot && !sameRoot(detailRoot, openRoot)) return;
    const change = announcedChange(detail, rawPath);
    const { action, source } = change;
    if ((action === 'add' || action === 'change') && (source === 'bot' || source === 'browser-command') && !change.internalWorkspaceBrain) {
      markRecentWrite(workspacePathOf(rawPath, openRoot));
      queueAgentWrite(rawPath, change);
      return;
    }
    const path = workspacePathOf(rawPath, openRoot);
    if (source !== 'desktop' && ['change', 'add', 'unlink', 'unlinkDir'].includes(action)) markRecentWrite(path);
    if (isInternalPath(path)) {
      if (!isIgnoredPath(path)) refreshTree().catch((error) => console.warn('[workspace] Failed to refresh tree after internal change:', error));
      return;
    }
    if (source === undefined && takeUndoEcho(path)) {
      refreshTree().catch((error) => console.warn('[workspace] Failed to refresh tree after undo echo:', error));
      return;
    }
    const normalized: AnnouncedChange = {
      ...change,
      path,
      oldPath: change.oldPath ? workspacePathOf(change.oldPath, openRoot) : undefined,
      newPath: change.newPath ? workspacePathOf(change.newPath, openRoot) : undefined,
    };
    const now = Date.now();
    setWorkspaceState((current) => applyAnnouncedChange(current, normalized, now));
  };
}

/** The first text a file held before a write is kept as its original, once a frame for all. */
export function onBeforeWrite(frames: SyncFrames, setWorkspaceState: SetWorkspaceState) {
  const pendingOriginals = new Map<string, string>();
  let originalsFrame = false;
  return (event: Event) => {
    const detail = payloadObject((event as CustomEvent).detail);
    const path = text(detail.path);
    const original = text(detail.originalContent);
    if (!path || original === undefined) return;
    const workspacePath = workspacePathOf(path, getWorkspaceSnapshot().desktopWorkspace?.rootPath);
    if (isInternalPath(workspacePath) || pendingOriginals.has(workspacePath)) return;
    pendingOriginals.set(workspacePath, original);
    if (originalsFrame) return;
    originalsFrame = true;
    frames.frame(() => {
      originalsFrame = false;
      const entries = Array.from(pendingOriginals.entries());
      pendingOriginals.clear();
      setWorkspaceState((current) => {
        const missing = entries.filter(([key]) => current.originalContentByPath[key] === undefined);
        if (missing.length === 0) return null;
        return { originalContentByPath: { ...current.originalContentByPath, ...Object.fromEntries(missing) } };
      });
    });
  };
}
