// The docked workspace surface as one state value: the chat's share of the
// window, whether the surface is tucked away, how far it has slid and which
// way, the width it keeps while tucked, and whether the divider is dragged.
// Each step of the slide and the drag is one action.
import { pushCollapses, type DragStep, type SlideIntent } from './dock';

export interface DockState {
  chatShare: number;
  collapsed: boolean;
  slideOffset: number;
  tuckWidth: number;
  slideIntent: SlideIntent;
  splitDragging: boolean;
}

export type DockAction =
  /** The surface slides out to be tucked away (at once when a drag already pushed it far enough). */
  | { type: 'collapse'; tuckWidth: number; chatShare: number }
  /** The surface comes back: a tucked one from where it was tucked, a sliding one from where it is. */
  | { type: 'expand' }
  /** A tucked surface, shown again off its place, slides home. */
  | { type: 'slideHome' }
  /** A slide ended: tucked once it has slid out, done once it is back. */
  | { type: 'slideSettled' }
  | { type: 'dragStart' }
  | { type: 'dragStep'; step: DragStep }
  | { type: 'dragEnd' }
  /** A drag that did not push the surface away lets it back. */
  | { type: 'dragReturn' }
  /** The divider's double click: the surface docked at its width. */
  | { type: 'dockAtWidth'; chatShare: number };

export function dockReducer(dock: DockState, action: DockAction): DockState {
  switch (action.type) {
    case 'collapse':
      return {
        ...dock,
        tuckWidth: action.tuckWidth,
        chatShare: action.chatShare,
        slideIntent: 'out',
        slideOffset: action.tuckWidth,
        collapsed: pushCollapses(dock.slideOffset) ? true : dock.collapsed,
        splitDragging: false,
      };
    case 'expand':
      return dock.collapsed ? { ...dock, collapsed: false, slideIntent: 'in', slideOffset: dock.tuckWidth } : { ...dock, slideIntent: 'in', slideOffset: 0 };
    case 'slideHome':
      return { ...dock, slideOffset: 0 };
    case 'slideSettled':
      if (dock.slideIntent === 'out' && dock.slideOffset > 0 && !dock.collapsed) return { ...dock, collapsed: true, slideIntent: null };
      if (dock.slideIntent === 'in' && dock.slideOffset === 0) return { ...dock, slideIntent: null };
      return dock;
    case 'dragStart':
      return { ...dock, splitDragging: true };
    case 'dragStep':
      return { ...dock, ...action.step };
    case 'dragEnd':
      return { ...dock, splitDragging: false };
    case 'dragReturn':
      return { ...dock, slideOffset: 0, slideIntent: null };
    case 'dockAtWidth':
      return { ...dock, collapsed: false, slideOffset: 0, slideIntent: null, chatShare: action.chatShare };
  }
}
