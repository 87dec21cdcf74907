// Placement of the floating menus next to their buttons, and their dismissal.
import { useEffect, useLayoutEffect, useState, type RefObject } from 'react';

export interface Placement {
  left?: number;
  right?: number;
  top?: number;
  bottom?: number;
  width: number;
  maxHeight: number;
}

/** The settings menu: beside the button's left edge, above it when there is room. */
export function settingsMenuPlacement(button: DOMRect, viewport: { width: number; height: number }): Placement {
  const width = Math.min(288, Math.max(220, viewport.width - 16));
  const left = Math.max(8, Math.min(button.left, viewport.width - width - 8));
  const above = button.top - 16;
  const below = viewport.height - button.bottom - 16;
  if (above > 0 && (above >= 240 || above >= below)) {
    return { left, bottom: viewport.height - button.top + 8, width, maxHeight: Math.max(160, above) };
  }
  return { left, top: button.bottom + 8, width, maxHeight: Math.max(160, below) };
}

/** The model picker's menu: above the trigger, its right edge at the trigger's, kept inside the viewport. */
export function pickerPlacement(trigger: DOMRect, viewport: { width: number; height: number }, providerRows: number): Placement {
  const width = Math.min(400, Math.max(240, viewport.width - 16));
  const left = Math.max(8, Math.min(trigger.right - width, viewport.width - width - 8));
  const bottom = Math.max(8, viewport.height - trigger.top + 8);
  const share = providerRows >= 2 ? 0.65 : 0.55;
  const maxHeight = Math.min(Math.max(24, trigger.top - 16), Math.max(260, viewport.height * share));
  return { left, bottom, width, maxHeight };
}

/** Closes on a press outside `refs` or Escape, and recomputes the placement on resize and scroll. */
export function useFloating(open: boolean, refs: RefObject<HTMLElement>[], onClose: () => void, place: () => Placement | null) {
  const [placement, setPlacement] = useState<Placement | null>(null);
  useLayoutEffect(() => {
    if (!open) return undefined;
    const update = () => setPlacement(place());
    update();
    window.addEventListener('resize', update);
    window.addEventListener('scroll', update, true);
    return () => {
      window.removeEventListener('resize', update);
      window.removeEventListener('scroll', update, true);
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open]);
  useEffect(() => {
    if (!open) return undefined;
    const onPress = (event: MouseEvent) => {
      if (refs.some((ref) => ref.current?.contains(event.target as Node))) return;
      onClose();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') onClose();
    };
    document.addEventListener('mousedown', onPress);
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('mousedown', onPress);
      document.removeEventListener('keydown', onKey);
    };
  }, [open, refs, onClose]);
  return placement;
}
