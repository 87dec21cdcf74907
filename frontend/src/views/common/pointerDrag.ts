// A drag that follows the pointer across the whole window: `onMove` hears every move until the
// button comes up; `onEnd` runs once after the window stops listening.
export function followPointer(onMove: (move: PointerEvent) => void, onEnd?: () => void): void {
  const onUp = () => {
    window.removeEventListener('pointermove', onMove);
    window.removeEventListener('pointerup', onUp);
    onEnd?.();
  };
  window.addEventListener('pointermove', onMove);
  window.addEventListener('pointerup', onUp);
}
