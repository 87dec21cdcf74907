// The workspace surface docked beside the chat: its share of the window, the
// slide that tucks it away and brings it back (settled by its transition, or
// by a timer when none runs), the divider's drag and double click, and the
// openings that bring it back by themselves (a new file tab, project find,
// the Roduzazed sidebar opened by the user). The collapsed state is kept.
import { useCallback, useEffect, useInsertionEffect, useReducer, useRef, type PointerEvent as ReactPointerEvent } from 'react';

import { readLocal, writeLocal } from '../../core/storage';
import { onRoduzazedSidebarOpenedByUser } from '../../roduzazed/runActions';
import { setHistoryDrawerOpen } from '../chat/history/historyDrawer';
import { followPointer } from '../common/pointerDrag';
import { dividerDragStep, dockedChatShare, pushCollapses, SLIDE_SETTLE_MS, tuckWidth as tuckWidthFor } from './dock';
import { dockReducer, type DockState } from './dockState';

export const COLLAPSED_KEY = 'vantor.workspaceColumnCollapsed';

export type { DockState } from './dockState';

export function useWorkspaceDock(desktop: boolean, dockWidth: number, tabCount: number) {
  const [dock, dispatch] = useReducer(dockReducer, undefined, (): DockState => ({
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
  const settleSlide = useCallback(() => dispatch({ type: 'slideSettled' }), []);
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
    const width = surfaceRef.current?.getBoundingClientRect().width ?? dockWidth;
    dispatch({ type: 'collapse', tuckWidth: tuckWidthFor(width, dockWidth), chatShare: dockedChatShare(window.innerWidth, dockWidth, 64) });
    settleLater();
  }, [dockWidth, settleLater]);

  const expandWorkspace = useCallback(() => {
    setHistoryDrawerOpen(false);
    const tucked = dockRef.current.collapsed;
    dispatch({ type: 'expand' });
    if (tucked) requestAnimationFrame(() => dispatch({ type: 'slideHome' }));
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
    dispatch({ type: 'dragStart' });
    followPointer(
      (move) => {
        const step = dividerDragStep({ windowWidth, pointerX: move.clientX, dockWidth, startShare });
        dispatch({ type: 'dragStep', step });
      },
      () => {
        body.style.cursor = previousCursor;
        body.style.userSelect = previousSelect;
        dispatch({ type: 'dragEnd' });
        if (pushCollapses(dockRef.current.slideOffset)) collapseWorkspace();
        else dispatch({ type: 'dragReturn' });
      },
    );
  };

  const onDividerDoubleClick = () => dispatch({ type: 'dockAtWidth', chatShare: dockedChatShare(window.innerWidth, dockWidth, 72) });

  return { dock, sliding, surfaceRef, collapseWorkspace, expandWorkspace, onSurfaceTransitionEnd, onDividerPointerDown, onDividerDoubleClick };
}

/**
 * The root element's markers for the style sheet: the folder, the dock's state and width. Written with the
 * commit's own DOM changes, before any layout effect reads the layout (a property on the root set after that
 * read restyles the whole page), so the frame after the commit shows them whether or not its passive
 * effects have run.
 */
export function useShellRootMarkers(bound: boolean, tabCount: number, dock: DockState, sliding: boolean, dockWidth: number): void {
  useInsertionEffect(() => {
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
