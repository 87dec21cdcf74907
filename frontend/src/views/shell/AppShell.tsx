// The desktop app shell: the chat surface on the left, the docked workspace
// surface on the right, the divider between them, and the window-level
// effects. The views inside each region belong to their own modules.
import { Suspense, useMemo, type ComponentProps } from 'react';
import { lazyPart } from '../../core/lazyPart';

import { isDesktopShell } from '../../core/bridge';
import { ChatBody } from '../chat/ChatBody';
import { RoduzazedRoomBodyContext } from '../chat/sideChats/roomBody';
import { useHistoryDrawerOpen } from '../chat/history/historyDrawer';
import { useIsSplitView } from '../../lanes/windowView';
import { useChatYolo } from '../../turn/turnSettings';
import { useDeskLane } from '../../lanes/deskLane';
import { useWorkspaceActions } from '../../workspace/WorkspaceProvider';
import { useWorkspaceSelector } from '../../workspace/store';
import { NO_WORKSPACE_NAME } from '../../workspace/paths';
import { BROWSER_DOCK_WIDTH, DESKTOP_DOCK_WIDTH } from './dock';
import { PrimaryHeader } from './PrimaryHeader';
import { ShellContext, type HeaderChrome, type ShellContextValue } from '../common/ShellContext';
import { WorkspaceChrome } from './WorkspaceChrome';
import { WorkspaceSurface } from './WorkspaceSurface';
import { DesktopUpdatesContext } from './updates/desktopUpdatesContext';
import { EdgeChrome } from './EdgeChrome';
import { ShellOverlays } from './ShellOverlays';
import { useShellDialogs } from './useShellDialogs';
import { useWindowEffects } from './useWindowEffects';
import { useShellRootMarkers, useWorkspaceDock } from './useWorkspaceDock';
import { useToolHost } from './toolHost';

// A Roduzazed room's run view (with the transcript it folds into) loads when first shown; the start view
// shows none.
const LoadedRunView = lazyPart(() => import('../roduzazed/run/RoduzazedRunView').then((module) => ({ default: module.RoduzazedRunView })));

function RoduzazedRunView(props: ComponentProps<typeof LoadedRunView>) {
  return (
    <Suspense fallback={null}>
      <LoadedRunView {...props} />
    </Suspense>
  );
}

export { COLLAPSED_KEY } from './useWorkspaceDock';
export function AppShell() {
  const desktop = isDesktopShell();
  // The folder's approval mode is its desk chat's.
  const { deskChatId } = useDeskLane();
  const yolo = useChatYolo(deskChatId);
  const dockWidth = desktop ? DESKTOP_DOCK_WIDTH : BROWSER_DOCK_WIDTH;
  const splitView = useIsSplitView();
  const { bound, tabCount } = useWorkspaceSelector((s) => ({ bound: s.projectName !== NO_WORKSPACE_NAME, tabCount: s.openTabs.length }));

  const toolHost = useToolHost();
  const dialogs = useShellDialogs();
  const workspaceDock = useWorkspaceDock(desktop, dockWidth, tabCount);
  const { dock, sliding, collapseWorkspace, expandWorkspace } = workspaceDock;

  // Root element markers for the style sheet.
  useShellRootMarkers(bound, tabCount, dock, sliding, dockWidth);
  const updates = useWindowEffects(desktop, dialogs);

  const { apiKeysOpen, closeApiKeys, helpDocs, closeHelpDocs, openApiKeys, openHelpDocs } = dialogs;
  const shell = useMemo<ShellContextValue>(
    () => ({
      chrome: {
        themeId: '',
        themeLabel: '',
        collapsed: dock.collapsed,
        sliding,
        slideIntent: dock.slideIntent,
        splitView,
        toolHost: toolHost.element,
        collapseWorkspace,
        expandWorkspace,
        openApiKeys,
        openHelpDocs: (section = 'help') => openHelpDocs(section),
      },
      dialogs: { apiKeysOpen, closeApiKeys, helpDocs, closeHelpDocs },
    }),
    [dock.collapsed, sliding, dock.slideIntent, splitView, toolHost.element, collapseWorkspace, expandWorkspace, apiKeysOpen, closeApiKeys, helpDocs, closeHelpDocs, openApiKeys, openHelpDocs],
  );

  return (
    <ShellContext.Provider value={shell}>
      <RoduzazedRoomBodyContext.Provider value={RoduzazedRunView}>
        <div className="app-shell" data-testid="app-shell">
          <div className="workspace-chrome-host" ref={toolHost.place} />
          <ShellSurfaces desktop={desktop} yolo={yolo} dockWidth={dockWidth} splitView={splitView} chrome={shell.chrome} workspaceDock={workspaceDock} updates={updates} />
        </div>
        <ShellOverlays desktop={desktop} dialogs={dialogs} />
      </RoduzazedRoomBodyContext.Provider>
    </ShellContext.Provider>
  );
}

/** The chat surface, the divider, and the workspace surface docked beside it (or the edge it is tucked into). */
function ShellSurfaces({
  desktop,
  yolo,
  dockWidth,
  splitView,
  chrome,
  workspaceDock,
  updates,
}: {
  desktop: boolean;
  yolo: boolean;
  dockWidth: number;
  splitView: boolean;
  chrome: HeaderChrome;
  workspaceDock: ReturnType<typeof useWorkspaceDock>;
  updates: ReturnType<typeof useWindowEffects>;
}) {
  const { dock, sliding, surfaceRef, expandWorkspace, onSurfaceTransitionEnd, onDividerPointerDown, onDividerDoubleClick } = workspaceDock;
  const { openWorkspace } = useWorkspaceActions();
  const { projectName, bound, browserFolder, isCloning } = useWorkspaceSelector((s) => ({
    projectName: s.projectName,
    bound: s.projectName !== NO_WORKSPACE_NAME,
    browserFolder: s.opfsRootHandle !== null && s.opfsRootHandle !== undefined,
    isCloning: s.isCloning,
  }));
  const historyDrawerOpen = useHistoryDrawerOpen();

  const docked = !dock.collapsed && !sliding;
  const showDivider = !dock.collapsed && !sliding && !splitView;
  const showEdge = (dock.collapsed || sliding) && !splitView && !historyDrawerOpen;
  const surfaceShift = dock.collapsed ? dock.tuckWidth : dock.slideOffset;

  return (
    <div className="app-main">
      <section className="chat-surface" style={docked && !splitView ? { width: `${dock.chatShare}%` } : { flex: '1 1 auto' }} aria-label="Chat">
        <DesktopUpdatesContext.Provider value={updates}>
          <PrimaryHeader />
        </DesktopUpdatesContext.Provider>
        <ChatBody />
      </section>
      {showDivider && (
        <div
          className="panel-divider"
          role="separator"
          aria-orientation="vertical"
          title="Resize panels"
          onPointerDown={onDividerPointerDown}
          onDoubleClick={onDividerDoubleClick}
        />
      )}
      {splitView ? (
        <WorkspaceChrome chrome={chrome} chromeOnly />
      ) : (
        <WorkspaceSurface
          surfaceRef={surfaceRef}
          dock={dock}
          dockWidth={dockWidth}
          surfaceShift={surfaceShift}
          onTransitionEnd={onSurfaceTransitionEnd}
          chrome={chrome}
          desktop={desktop}
          yolo={yolo}
          showHistory={bound && (desktop || browserFolder)}
        />
      )}
      {showEdge && <EdgeChrome bound={bound} isCloning={isCloning} projectName={projectName} onExpand={expandWorkspace} onChange={() => void openWorkspace()} />}
    </div>
  );
}
