// The core's file-system events of the open folder: the agent's writes are
// announced as the window's own tree changes, every other change is gathered
// into one batch a frame and taken to the symbol index.
import { readDesktopFsChange } from '../../core/pageRecords.generated';
import { countHealthTick } from '../../core/sessionHealth';
import { folderList } from '../changes/pathNames';
import { sameRoot } from '../paths';
import { validDiffStats } from './applyChanges';
import { isAgentSource, isIgnoredPath, workspacePathOf } from './pathRules';
import { isRecentWrite, markRecentWrite } from './recentWrites';
import type { SyncFrames } from './syncFrames';

export function createCoreDiskFeed(frames: SyncFrames, root: string, queueSymbols: (change: Record<string, unknown>) => void) {
  const pendingDisk = new Map<string, Record<string, unknown>>();
  let diskFrame = false;
  const flushDisk = () => {
    diskFrame = false;
    const changes = Array.from(pendingDisk.values()).map((change) => ({ ...change, source: change.source ?? 'desktop' }));
    pendingDisk.clear();
    if (changes.length === 0) return;
    window.dispatchEvent(new CustomEvent('vantor:desktop-tree-changed-batch', { detail: { changes } }));
    changes.forEach(queueSymbols);
  };
  return function onDesktopFsChange(payload: unknown): void {
    if (!frames.isLive()) return;
    countHealthTick('desktopFsEvent');
    const change = readDesktopFsChange(payload);
    if (!change) return;
    const eventRoot = change.rootPath.trim();
    if (!sameRoot(eventRoot, root)) return;
    const rawPath = change.newPath || change.path;
    const slashed = rawPath.replace(/\\/g, '/');
    const path = slashed ? (slashed.startsWith('/') ? slashed : `/${slashed}`) : '';
    if (!path || isIgnoredPath(path)) return;
    if (isAgentSource(change.source)) {
      markRecentWrite(workspacePathOf(path, root));
      const before = change.beforeContent ?? undefined;
      window.dispatchEvent(
        new CustomEvent('vantor:tree-changed', {
          detail: {
            action: change.action,
            path,
            rootPath: eventRoot,
            content: change.content,
            beforeContent: before,
            originalContent: before,
            source: change.source.toLowerCase() === 'agent' ? 'bot' : change.source,
            diffStats: validDiffStats(change.diffStats),
            createdFolders: folderList(change.createdFolders),
          },
        }),
      );
      return;
    }
    if (isRecentWrite(workspacePathOf(path, root))) return;
    pendingDisk.set(path, { ...change, rootPath: eventRoot });
    if (!diskFrame) {
      diskFrame = true;
      frames.frame(flushDisk);
    }
  };
}
