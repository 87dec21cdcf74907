// The desktop app shell: the chat surface on the left, the docked workspace
// surface on the right, the divider between them, and the window-level
// effects. The views inside each region belong to their own modules.
import { Suspense, useCallback, useMemo, useState, type ComponentProps } from 'react';
import { lazyPart } from '../../core/lazyPart';

import { isDesktopShell } from '../../core/bridge';
import { SettingsDialogsHost } from '../settings/SettingsDialogsHost';
import { ChatBody } from '../chat/ChatBody';
import { RoduzazedRoomBodyContext } from '../chat/sideChats/roomBody';
import { useRoduzazedRunWatch } from '../../roduzazed/run/runWatch';
import { useHistoryDrawerOpen } from '../chat/history/historyDrawer';
import { useIsSplitView, windowViewStore } from '../../lanes/windowView';
import { useChatYolo } from '../../turn/turnSettings';
import { useDeskLane } from '../../lanes/deskLane';
import { useWorkspaceActions } from '../../workspace/WorkspaceProvider';
import { useWorkspaceSelector } from '../../workspace/store';
import { NO_WORKSPACE_NAME } from '../../workspace/paths';
import { DesktopWorkspaceSync } from '../../workspace/sync/DesktopWorkspaceSync';
import { BROWSER_DOCK_WIDTH, DESKTOP_DOCK_WIDTH } from './dock';
import { useDeepLinks } from './deepLinks';
import { useFullscreenClass, useMenuEvents, usePlatformClasses, useShortcuts } from './desktopEffects';
import { useWhiteboardPayload, WhiteboardPanel } from './whiteboard/WhiteboardPanel';
import { PrimaryHeader } from './PrimaryHeader';
import { ShellContext, type ShellContextValue } from '../common/ShellContext';
import { WorkspaceChrome } from './WorkspaceChrome';
import { WorkspaceSurface } from './WorkspaceSurface';
import { DesktopUpdatesContext, useDesktopUpdatesProvider } from './updates/desktopUpdatesContext';
import { RoduzazedDeskHost } from '../roduzazed/desk/RoduzazedDeskHost';
import { RoduzazedRunOpener } from '../roduzazed/sidebar/RoduzazedRunOpener';
import { EdgeChrome } from './EdgeChrome';
import { useShellRootMarkers, useWorkspaceDock } from './useWorkspaceDock';

// The help pages and a Roduzazed room's run view (with the transcript it folds into) load when first
// shown; the start view shows neither.
const HelpDocsDialog = lazyPart(() => import('./HelpDocsDialog').then((module) => ({ default: module.HelpDocsDialog })));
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
  useRoduzazedRunWatch();
  const dockWidth = desktop ? DESKTOP_DOCK_WIDTH : BROWSER_DOCK_WIDTH;
  const splitView = useIsSplitView();
  const { openWorkspace } = useWorkspaceActions();
  const { projectName, bound, browserFolder, tabCount, isCloning } = useWorkspaceSelector((s) => ({
    projectName: s.projectName,
    bound: s.projectName !== NO_WORKSPACE_NAME,
    browserFolder: s.opfsRootHandle !== null && s.opfsRootHandle !== undefined,
    tabCount: s.openTabs.length,
    isCloning: s.isCloning,
  }));
  const historyDrawerOpen = useHistoryDrawerOpen();

  const [toolHost, setToolHost] = useState<HTMLElement | null>(null);
  const [apiKeysOpen, setApiKeysOpen] = useState(false);
  const [helpDocs, setHelpDocs] = useState<ShellContextValue['dialogs']['helpDocs']>({
    open: false,
    section: 'local-first-focus',
    presentation: 'help',
  });

  const [whiteboard, closeWhiteboard] = useWhiteboardPayload();
  const { dock, sliding, surfaceRef, collapseWorkspace, expandWorkspace, onSurfaceTransitionEnd, onDividerPointerDown, onDividerDoubleClick } = useWorkspaceDock(desktop, dockWidth, tabCount);

  // Root element markers for the style sheet.
  useShellRootMarkers(bound, tabCount, dock, sliding, dockWidth);

  const isSplit = useCallback(() => windowViewStore.get().layout === 'columns', []);
  usePlatformClasses(desktop);
  useDeepLinks(desktop);
  useFullscreenClass(desktop, () => {});
  useShortcuts(desktop, isSplit);
  const updates = useDesktopUpdatesProvider(desktop);
  const checkForUpdates = updates.checkForUpdates;
  const menuHandlers = useMemo(
    () => ({
      openApiKeys: () => setApiKeysOpen(true),
      openHelpDocs: () => setHelpDocs({ open: true, section: 'local-first-focus', presentation: 'help' }),
      chatTextZoom: () => {},
      checkForUpdates,
    }),
    [checkForUpdates],
  );
  useMenuEvents(desktop, menuHandlers);

  const shell = useMemo<ShellContextValue>(
    () => ({
      chrome: {
        themeId: '',
        themeLabel: '',
        collapsed: dock.collapsed,
        sliding,
        slideIntent: dock.slideIntent,
        splitView,
        toolHost,
        collapseWorkspace,
        expandWorkspace,
        openApiKeys: () => setApiKeysOpen(true),
        openHelpDocs: (section = 'help') => setHelpDocs({ open: true, section, presentation: 'help' }),
      },
      dialogs: {
        apiKeysOpen,
        closeApiKeys: () => setApiKeysOpen(false),
        helpDocs,
        closeHelpDocs: () => setHelpDocs((h) => ({ ...h, open: false, presentation: 'help' })),
      },
    }),
    [dock.collapsed, sliding, dock.slideIntent, splitView, toolHost, collapseWorkspace, expandWorkspace, apiKeysOpen, helpDocs],
  );

  const docked = !dock.collapsed && !sliding;
  const showDivider = !dock.collapsed && !sliding && !splitView;
  const showEdge = (dock.collapsed || sliding) && !splitView && !historyDrawerOpen;
  const surfaceShift = dock.collapsed ? dock.tuckWidth : dock.slideOffset;

  return (
    <ShellContext.Provider value={shell}>
      <RoduzazedRoomBodyContext.Provider value={RoduzazedRunView}>
        <div className="app-shell" data-testid="app-shell">
          <div className="workspace-chrome-host" ref={setToolHost} />
          <div className="app-main">
            <section
              className="chat-surface"
              style={docked && !splitView ? { width: `${dock.chatShare}%` } : { flex: '1 1 auto' }}
              aria-label="Chat"
            >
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
              <WorkspaceChrome chrome={shell.chrome} chromeOnly />
            ) : (
              <WorkspaceSurface
                surfaceRef={surfaceRef}
                dock={dock}
                dockWidth={dockWidth}
                surfaceShift={surfaceShift}
                onTransitionEnd={onSurfaceTransitionEnd}
                chrome={shell.chrome}
                desktop={desktop}
                yolo={yolo}
                showHistory={bound && (desktop || browserFolder)}
              />
            )}
            {showEdge && <EdgeChrome bound={bound} isCloning={isCloning} projectName={projectName} onExpand={expandWorkspace} onChange={() => void openWorkspace()} />}
          </div>
        </div>
        {desktop && <RoduzazedDeskHost />}
        {whiteboard && (
          <WhiteboardPanel
            payload={whiteboard}
            onClose={closeWhiteboard}
            dark={getComputedStyle(document.documentElement).colorScheme !== 'light'}
          />
        )}
        {helpDocs.open && (
          <Suspense fallback={null}>
            <HelpDocsDialog
              section={helpDocs.section}
              presentation={helpDocs.presentation}
              onClose={() => setHelpDocs((h) => ({ ...h, open: false, presentation: 'help' }))}
            />
          </Suspense>
        )}
        {/* The browser edition's folder announces its changes through the same window events. */}
        <DesktopWorkspaceSync />
        {desktop && <RoduzazedRunOpener />}
        <SettingsDialogsHost />
      </RoduzazedRoomBodyContext.Provider>
    </ShellContext.Provider>
  );
}
