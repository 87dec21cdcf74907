// The files pane of the workspace surface: the tab strip while a file is
// open, the file tree (kept mounted, hidden while a tab shows) or the active
// tab's view, and project find. With no folder open, the get-started stage.
// Outside the desktop shell, the workspace footer follows the pane.
import { Suspense } from 'react';
import { lazyPart, lazyPartInPlace } from '../../core/lazyPart';

import { isDesktopShell } from '../../core/bridge';
import { GetStartedStage } from '../start/GetStartedStage';
import { useWorkspaceSelector } from '../../workspace/store';
import { NO_WORKSPACE_NAME } from '../../workspace/paths';
import { ProjectFind } from './find/ProjectFind';
import { WorkspaceFooter } from './WorkspaceFooter';
import './files.css';

// The tree and the tab views load when a folder opens: the start-up bundle stays small.
const FileTree = lazyPart(() => import('./tree/FileTree').then((module) => ({ default: module.FileTree })));
const FileTabView = lazyPart(() => import('./tabs/FileTabView'));
const TabStrip = lazyPartInPlace(() => import('./tabs/TabStrip').then((module) => ({ default: module.TabStrip })));

function IndexingNotice({ syncStatus, indexSource, current, total }: { syncStatus: string; indexSource: string | null; current: number; total: number }) {
  const title = syncStatus === 'connecting' ? 'Connecting Tunnel' : indexSource === 'cli' ? 'Pre-indexed' : 'Indexing Codebase';
  const text =
    syncStatus === 'connecting'
      ? 'Waiting for the local tunnel agent…'
      : indexSource === 'cli'
        ? 'Loading pre-built index from CLI…'
        : syncStatus === 'indexing' && total > 0
          ? `${current} / ${total} files`
          : 'One moment…';
  return (
    <section className="indexing-notice" role="status" data-testid="indexing-notice">
      <span className="spinner" aria-hidden="true" />
      <h3>{title}</h3>
      <p>{text}</p>
    </section>
  );
}

/** `yolo`: the window's approval mode, which decides whether a browser folder's edits wait for a commit. */
export function FilesBody({ yolo = false }: { yolo?: boolean }) {
  const { noFolder, syncStatus, indexSource, progress, tabCount, activeTabPath } = useWorkspaceSelector((s) => ({
    noFolder: !s.desktopWorkspace?.active && s.projectName === NO_WORKSPACE_NAME,
    syncStatus: s.syncStatus,
    indexSource: s.indexSource,
    progress: s.indexProgress,
    tabCount: s.openTabs.length,
    activeTabPath: s.activeTabPath,
  }));
  const busy = syncStatus === 'connecting' || syncStatus === 'indexing';
  let area;
  if (busy) area = <IndexingNotice syncStatus={syncStatus} indexSource={indexSource} current={progress.current} total={progress.total} />;
  else if (noFolder) area = <GetStartedStage />;
  else
    area = (
      <Suspense fallback={null}>
        <FileTree yolo={yolo} />
      </Suspense>
    );

  return (
    <div className="files-body" data-region="files-body">
      {!busy && !noFolder && tabCount > 0 && <TabStrip />}
      <div className="files-main">
        <div className="files-tree-host" hidden={activeTabPath !== null && !busy && !noFolder}>
          {area}
        </div>
        {!busy && !noFolder && activeTabPath !== null && (
          <Suspense fallback={<p className="tab-message">Loading file...</p>}>
            <FileTabView />
          </Suspense>
        )}
      </div>
      <ProjectFind />
      {!isDesktopShell() && <WorkspaceFooter yolo={yolo} />}
    </div>
  );
}
