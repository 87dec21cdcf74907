// The geometry of the docked workspace surface: the chat's share of the main
// area, the divider drag and when a push collapses the surface.
import type { SlideIntent } from '../common/ShellContext';

export const DESKTOP_DOCK_WIDTH = 308;
export const BROWSER_DOCK_WIDTH = 400;
/** A push of at least this many pixels collapses the surface when the drag ends. */
export const COLLAPSE_PUSH = 88;
/** The chat never takes less than this share while the divider is dragged. */
export const MIN_CHAT_SHARE = 30;
/**
 * Longer than the surface's slide (its transform transition, 220 ms): a slide whose transition never
 * ran (transitions are off while the theme changes) is settled then, as its end would have.
 */
export const SLIDE_SETTLE_MS = 400;

export type { SlideIntent };

/** The chat's share (percent) with the surface docked at its width; `fallback` when the window width is unknown. */
export function dockedChatShare(windowWidth: number, dockWidth: number, fallback: number): number {
  if (!Number.isFinite(windowWidth) || windowWidth <= 0) return fallback;
  return ((windowWidth - dockWidth) / windowWidth) * 100;
}

export interface DragStep {
  chatShare: number;
  slideOffset: number;
  slideIntent: SlideIntent;
}

/**
 * One pointer move of the divider drag. With at least the dock width right of
 * the pointer the chat share follows the pointer (never above the docked
 * share, never below 30 %); with less, the share stays and the surface is
 * pushed right by what is missing.
 */
export function dividerDragStep(input: {
  windowWidth: number;
  pointerX: number;
  dockWidth: number;
  startShare: number;
}): DragStep {
  const { windowWidth, pointerX, dockWidth, startShare } = input;
  const room = windowWidth - pointerX;
  if (room >= dockWidth) {
    const share = Math.min(startShare, Math.max(MIN_CHAT_SHARE, (pointerX / windowWidth) * 100));
    return { chatShare: share, slideOffset: 0, slideIntent: null };
  }
  const push = Math.min(dockWidth, dockWidth - room);
  return { chatShare: startShare, slideOffset: push, slideIntent: push > 0 ? 'out' : null };
}

export function pushCollapses(slideOffset: number): boolean {
  return slideOffset >= COLLAPSE_PUSH;
}

/** The width kept while collapsed: the surface's current width, at least the dock width. */
export function tuckWidth(measuredWidth: number, dockWidth: number): number {
  return Math.max(dockWidth, Number.isFinite(measuredWidth) ? measuredWidth : 0);
}
