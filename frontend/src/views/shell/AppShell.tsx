// The desktop app shell: the chat surface on the left, the docked workspace
// surface on the right, the divider between them, and the window-level
// effects. The views inside each region belong to their own modules.
import { Suspense, useCallback, useEffect, useMemo, useRef, useState, type ComponentProps, type PointerEvent as ReactPointerEvent } from 'react';
import { lazyPart } from '../../core/lazyPart';

import { isDesktopShell } from '../../core/bridge';
import { readLocal, writeLocal } from '../../core/storage';
import { SettingsDialogsHost } from '../settings/SettingsDialogsHost';
import { ChatBody } from '../chat/ChatBody';
import { RoduzazedRoomBodyContext } from '../chat/sideChats/roomBody';
import { useRoduzazedRunWatch } from '../../roduzazed/run/runWatch';
import { ThreadHistoryDock } from '../chat/history/ThreadHistoryDock';
import { setHistoryDrawerOpen, useHistoryDrawerOpen } from '../chat/history/historyDrawer';
import { useIsSplitView, windowViewStore } from '../../lanes/windowView';
import { followPointer } from '../common/pointerDrag';
import { FilesBody } from '../files/FilesBody';
import { useChatYolo } from '../../turn/turnSettings';
import { useDeskLane } from '../../lanes/deskLane';
import { useWorkspaceActions } from '../../workspace/WorkspaceProvider';
import { useWorkspaceSelector } from '../../workspace/store';
import { NO_WORKSPACE_NAME } from '../../workspace/paths';
import { DesktopWorkspaceSync } from '../../workspace/sync/DesktopWorkspaceSync';
import {
  BROWSER_DOCK_WIDTH,
  DESKTOP_DOCK_WIDTH,
  dividerDragStep,
  dockedChatShare,
  pushCollapses,
  SLIDE_SETTLE_MS,
  tuckWidth as tuckWidthFor,
  type SlideIntent,
} from './dock';
import { useDeepLinks } from './deepLinks';
import { useFullscreenClass, useMenuEvents, usePlatformClasses, useShortcuts } from './desktopEffects';
import { useWhiteboardPayload, WhiteboardPanel } from './whiteboard/WhiteboardPanel';
import { PrimaryHeader } from './PrimaryHeader';
import { ShellContext, type ShellContextValue } from '../common/ShellContext';
import { WorkspaceChrome } from './WorkspaceChrome';
import { DesktopUpdatesContext, useDesktopUpdatesProvider } from './updates/desktopUpdatesContext';
import { onRoduzazedSidebarOpenedByUser } from '../../roduzazed/runActions';
import { RoduzazedDeskHost } from '../roduzazed/desk/RoduzazedDeskHost';
import { RoduzazedSidebar } from '../roduzazed/sidebar/RoduzazedSidebar';
import { RoduzazedRunOpener } from '../roduzazed/sidebar/RoduzazedRunOpener';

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

export const COLLAPSED_KEY = 'vantor.workspaceColumnCollapsed';
const EDGE_NAME_LENGTH = 17;

interface DockState {
  chatShare: number;
  collapsed: boolean;
  slideOffset: number;
  tuckWidth: number;
  slideIntent: SlideIntent;
  splitDragging: boolean;
}

function shortName(name: string): string {
  return name.length > EDGE_NAME_LENGTH ? `${name.slice(0, EDGE_NAME_LENGTH - 1)}…` : name;
}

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

  const [dock, setDock] = useState<DockState>(() => ({
    chatShare: dockedChatShare(window.innerWidth, dockWidth, 64),
    collapsed: readLocal(COLLAPSED_KEY) === '1',
    slideOffset: 0,
    tuckWidth: dockWidth,
    slideIntent: null,
    splitDragging: false,
  }));
  const dockRef = useRef(dock);
  dockRef.current = dock;
  const surfaceRef = useRef<HTMLElement | null>(null);
  const [toolHost, setToolHost] = useState<HTMLElement | null>(null);
  const [apiKeysOpen, setApiKeysOpen] = useState(false);
  const [helpDocs, setHelpDocs] = useState<ShellContextValue['dialogs']['helpDocs']>({
    open: false,
    section: 'local-first-focus',
    presentation: 'help',
  });

  const [whiteboard, closeWhiteboard] = useWhiteboardPayload();
  const sliding = !dock.collapsed && dock.slideOffset > 0;

  useEffect(() => writeLocal(COLLAPSED_KEY, dock.collapsed ? '1' : '0'), [dock.collapsed]);

  // The end of a slide: collapsed once it has slid out, done once it is back.
  const settleSlide = useCallback(() => {
    setDock((d) => {
      if (d.slideIntent === 'out' && d.slideOffset > 0 && !d.collapsed) return { ...d, collapsed: true, slideIntent: null };
      if (d.slideIntent === 'in' && d.slideOffset === 0) return { ...d, slideIntent: null };
      return d;
    });
  }, []);
  // The surface's transition ends a slide; when none runs (the theme is changing), this settles it.
  const settleTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const settleLater = useCallback(() => {
    if (settleTimer.current) clearTimeout(settleTimer.current);
    settleTimer.current = setTimeout(() => {
      settleTimer.current = null;
      settleSlide();
    }, SLIDE_SETTLE_MS);
  }, [settleSlide]);
  useEffect(() => () => {
    if (settleTimer.current) clearTimeout(settleTimer.current);
  }, []);

  const collapseWorkspace = useCallback(() => {
    setHistoryDrawerOpen(false);
    const current = dockRef.current;
    const width = surfaceRef.current?.getBoundingClientRect().width ?? dockWidth;
    const tuck = tuckWidthFor(width, dockWidth);
    const already = pushCollapses(current.slideOffset);
    setDock({
      ...current,
      tuckWidth: tuck,
      chatShare: dockedChatShare(window.innerWidth, dockWidth, 64),
      slideIntent: 'out',
      slideOffset: tuck,
      collapsed: already ? true : current.collapsed,
      splitDragging: false,
    });
    settleLater();
  }, [dockWidth, settleLater]);

  const expandWorkspace = useCallback(() => {
    setHistoryDrawerOpen(false);
    const current = dockRef.current;
    if (current.collapsed) {
      setDock({ ...current, collapsed: false, slideIntent: 'in', slideOffset: current.tuckWidth });
      requestAnimationFrame(() => setDock((d) => ({ ...d, slideOffset: 0 })));
    } else {
      setDock({ ...current, slideIntent: 'in', slideOffset: 0 });
    }
    settleLater();
  }, [settleLater]);

  // The files surface comes out when the user opens the Roduzazed sidebar (its automatic openings
  // leave a tucked-away surface as the user left it).
  useEffect(
    () =>
      onRoduzazedSidebarOpenedByUser(() => {
        if (desktop && dockRef.current.collapsed) expandWorkspace();
      }),
    [desktop, expandWorkspace],
  );

  const onSurfaceTransitionEnd = settleSlide;

  // The surface comes back by itself when a file tab opens while collapsed, or project find opens.
  const tabsBefore = useRef(tabCount);
  useEffect(() => {
    if (tabCount > tabsBefore.current && dockRef.current.collapsed) expandWorkspace();
    tabsBefore.current = tabCount;
  }, [tabCount, expandWorkspace]);
  useEffect(() => {
    const onFind = () => expandWorkspace();
    window.addEventListener('vantor:project-find-open', onFind);
    return () => window.removeEventListener('vantor:project-find-open', onFind);
  }, [expandWorkspace]);

  const onDividerPointerDown = (event: ReactPointerEvent<HTMLDivElement>) => {
    if (event.button !== 0) return;
    event.preventDefault();
    const windowWidth = window.innerWidth;
    const startShare = dockedChatShare(windowWidth, dockWidth, 64);
    const body = document.body;
    const previousCursor = body.style.cursor;
    const previousSelect = body.style.userSelect;
    body.style.cursor = 'col-resize';
    body.style.userSelect = 'none';
    setDock((d) => ({ ...d, splitDragging: true }));
    followPointer(
      (move) => {
        const step = dividerDragStep({ windowWidth, pointerX: move.clientX, dockWidth, startShare });
        setDock((d) => ({ ...d, ...step }));
      },
      () => {
        body.style.cursor = previousCursor;
        body.style.userSelect = previousSelect;
        setDock((d) => ({ ...d, splitDragging: false }));
        if (pushCollapses(dockRef.current.slideOffset)) collapseWorkspace();
        else setDock((d) => ({ ...d, slideOffset: 0, slideIntent: null }));
      },
    );
  };

  const onDividerDoubleClick = () =>
    setDock((d) => ({
      ...d,
      collapsed: false,
      slideOffset: 0,
      slideIntent: null,
      chatShare: dockedChatShare(window.innerWidth, dockWidth, 72),
    }));

  // Root element markers for the style sheet.
  useEffect(() => {
    const root = document.documentElement;
    root.dataset.workspaceBound = bound ? 'true' : 'false';
    root.dataset.workspaceArt = tabCount > 0 ? 'focused' : 'full';
    root.dataset.workspaceCollapsed = dock.collapsed ? 'true' : 'false';
    root.dataset.workspaceSliding = sliding ? 'true' : 'false';
    root.dataset.workspaceSlideIntent = dock.slideIntent ?? 'none';
    root.dataset.workspaceSplitDragging = dock.splitDragging ? 'true' : 'false';
    root.style.setProperty('--workspace-dock-width', `${dockWidth}px`);
  }, [bound, tabCount, dock.collapsed, sliding, dock.slideIntent, dock.splitDragging, dockWidth]);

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
              <aside
                ref={surfaceRef}
                className="workspace-surface"
                data-collapsed={dock.collapsed ? 'true' : 'false'}
                style={{
                  minWidth: `${dockWidth}px`,
                  transform: surfaceShift > 0 ? `translateX(${surfaceShift}px)` : undefined,
                  ...(dock.collapsed ? { width: `${dock.tuckWidth}px` } : {}),
                }}
                onTransitionEnd={onSurfaceTransitionEnd}
                aria-label="Workspace"
              >
                <WorkspaceChrome chrome={shell.chrome} chromeOnly={false} />
                {desktop && <RoduzazedSidebar />}
                <FilesBody yolo={yolo} />
                {/* The folder's chats: the desktop's, or those the browser folder's history keeps. */}
                {bound && (desktop || browserFolder) && <ThreadHistoryDock />}
              </aside>
            )}
            {showEdge && (
              <div className="edge-chrome">
                {bound && (
                  <button type="button" className="edge-name" title={projectName} aria-label={`Show files — ${projectName}`} onClick={expandWorkspace}>
                    {shortName(projectName)}
                  </button>
                )}
                {bound && !isCloning && (
                  <button type="button" className="chrome-button" onClick={() => void openWorkspace()}>
                    Change
                  </button>
                )}
                <button type="button" className="chrome-button" onClick={expandWorkspace}>
                  Show files
                </button>
              </div>
            )}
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
