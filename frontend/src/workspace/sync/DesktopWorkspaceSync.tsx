// Mounted once per window by the app shell: turns the core's file-system and
// index events, and the window's own file events, into changes of the
// workspace store. Renders nothing.
import { useEffect } from 'react';

import { isDesktopShell, listenGlobal, type Unlisten } from '../../core/bridge';
import { useWorkspaceActions } from '../WorkspaceProvider';
import { useWorkspaceSelector } from '../store';
import { createAgentWrites } from './agentWrites';
import { createCoreDiskFeed } from './coreDiskFeed';
import { createIndexFeed } from './indexFeed';
import { createSyncFrames } from './syncFrames';
import { onBeforeWrite, onDiskBatch, onTreeChanged } from './windowFileEvents';

export function DesktopWorkspaceSync() {
  const { setWorkspaceState, refreshTree } = useWorkspaceActions();
  const root = useWorkspaceSelector((s) => s.desktopWorkspace?.rootPath ?? '');

  useEffect(() => {
    const frames = createSyncFrames();
    const { queueSymbols, onIndexProgress } = createIndexFeed(frames, setWorkspaceState);
    const onDesktopFsChange = createCoreDiskFeed(frames, root, queueSymbols);

    // ---- the window's own events ----
    const onBatch = onDiskBatch(setWorkspaceState);
    const onTree = onTreeChanged(setWorkspaceState, refreshTree, createAgentWrites(frames, setWorkspaceState));
    const onOriginal = onBeforeWrite(frames, setWorkspaceState);

    window.addEventListener('vantor:desktop-tree-changed-batch', onBatch);
    window.addEventListener('vantor:tree-changed', onTree);
    window.addEventListener('vantor:before-write', onOriginal);

    const unlistens: Unlisten[] = [];
    const keep = (unlisten: Unlisten) => (frames.isLive() ? unlistens.push(unlisten) : unlisten());
    if (isDesktopShell() && root) {
      listenGlobal('vantor://desktop-fs-change', (event) => onDesktopFsChange(event.payload)).then(
        keep,
        (error) => console.warn('[desktop] failed to subscribe to index deltas:', error),
      );
      listenGlobal('vantor://workspace-index-progress', (event) => onIndexProgress(event.payload)).then(
        keep,
        (error) => console.warn('[desktop] failed to subscribe to index progress:', error),
      );
    }

    return () => {
      frames.stop();
      window.removeEventListener('vantor:desktop-tree-changed-batch', onBatch);
      window.removeEventListener('vantor:tree-changed', onTree);
      window.removeEventListener('vantor:before-write', onOriginal);
      unlistens.forEach((unlisten) => unlisten());
    };
  }, [root, setWorkspaceState, refreshTree]);

  return null;
}
