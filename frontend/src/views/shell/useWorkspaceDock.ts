// The workspace surface docked beside the chat: its share of the window, the
// slide that tucks it away and brings it back (settled by its transition, or
// by a timer when none runs), the divider's drag and double click, and the
// openings that bring it back by themselves (a new file tab, project find,
// the Roduzazed sidebar opened by the user). The collapsed state is kept.
import { useCallback, useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';

import { readLocal, writeLocal } from '../../core/storage';
import { onRoduzazedSidebarOpenedByUser } from '../../roduzazed/runActions';
import { setHistoryDrawerOpen } from '../chat/history/historyDrawer';
import { followPointer } from '../common/pointerDrag';
import { dividerDragStep, dockedChatShare, pushCollapses, SLIDE_SETTLE_MS, tuckWidth as tuckWidthFor, type SlideIntent } from './dock';

export const COLLAPSED_KEY = 'vantor.workspaceColumnCollapsed';

export interface DockState {
  chatShare: number;
  collapsed: boolean;
  slideOffset: number;
  tuckWidth: number;
  slideIntent: SlideIntent;
  splitDragging: boolean;
}

export function useWorkspaceDock(desktop: boolean, dockWidth: number, tabCount: number) {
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

  return { dock, sliding, surfaceRef, collapseWorkspace, expandWorkspace, onSurfaceTransitionEnd, onDividerPointerDown, onDividerDoubleClick };
}

/** The root element's markers for the style sheet: the folder, the dock's state and width. */
export function useShellRootMarkers(bound: boolean, tabCount: number, dock: DockState, sliding: boolean, dockWidth: number): void {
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
}
