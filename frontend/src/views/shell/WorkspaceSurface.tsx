// The docked workspace surface: its chrome, the Roduzazed sidebar, the files
// and the folder's chats, shifted out as the dock slides or tucks it away.
import type { MutableRefObject } from 'react';

import { lazyPartInPlace } from '../../core/lazyPart';
import type { ShellContextValue } from '../common/ShellContext';
import { FilesBody } from '../files/FilesBody';
import { RoduzazedSidebar } from '../roduzazed/sidebar/RoduzazedSidebar';
import type { DockState } from './useWorkspaceDock';
import { WorkspaceChrome } from './WorkspaceChrome';

// The folder's chats show once a folder is open; the start view shows none.
const ThreadHistoryDock = lazyPartInPlace(() => import('../chat/history/ThreadHistoryDock').then((module) => ({ default: module.ThreadHistoryDock })));

export function WorkspaceSurface({
  surfaceRef,
  dock,
  dockWidth,
  surfaceShift,
  onTransitionEnd,
  chrome,
  desktop,
  yolo,
  showHistory,
}: {
  surfaceRef: MutableRefObject<HTMLElement | null>;
  dock: DockState;
  dockWidth: number;
  surfaceShift: number;
  onTransitionEnd: () => void;
  chrome: ShellContextValue['chrome'];
  desktop: boolean;
  yolo: boolean;
  showHistory: boolean;
}) {
  return (
    <aside
      ref={surfaceRef}
      className="workspace-surface"
      data-collapsed={dock.collapsed ? 'true' : 'false'}
      style={{
        minWidth: `${dockWidth}px`,
        transform: surfaceShift > 0 ? `translateX(${surfaceShift}px)` : undefined,
        ...(dock.collapsed ? { width: `${dock.tuckWidth}px` } : {}),
      }}
      onTransitionEnd={onTransitionEnd}
      aria-label="Workspace"
    >
      <WorkspaceChrome chrome={chrome} chromeOnly={false} />
      {desktop && <RoduzazedSidebar />}
      <FilesBody yolo={yolo} />
      {/* The folder's chats: the desktop's, or those the browser folder's history keeps. */}
      {showHistory && <ThreadHistoryDock />}
    </aside>
  );
}
