// Watching elements' sizes for a measure that writes to the page (a custom property, a state
// that moves other elements): the measure runs once in the frame after a change, never inside the
// engine's round of size notifications, so what it moves is noticed in a round of its own and the
// engine never drops notifications (the "ResizeObserver loop" error).
export function observeSizeNextFrame(elements: readonly (Element | null | undefined)[], measure: () => void): () => void {
  return watchSizes(elements, measure, false);
}

// The same, but the first measure runs in the engine's first round of size notifications: after the
// frame's layout and before its paint, so what it writes is drawn in that frame and reading the
// boxes there forces no layout of its own. For a measure whose write moves none of the watched
// elements (the notification round would otherwise go on). Without a ResizeObserver it measures at
// once.
export function observeSizeFromFirstFrame(elements: readonly (Element | null | undefined)[], measure: () => void): () => void {
  if (typeof ResizeObserver !== 'function') {
    measure();
    return () => {};
  }
  return watchSizes(elements, measure, true);
}

function watchSizes(elements: readonly (Element | null | undefined)[], measure: () => void, firstAtOnce: boolean): () => void {
  if (typeof ResizeObserver !== 'function') return () => {};
  let frame = 0;
  let first = firstAtOnce;
  const observer = new ResizeObserver(() => {
    if (first) {
      first = false;
      measure();
      return;
    }
    if (frame) return;
    frame = requestAnimationFrame(() => {
      frame = 0;
      measure();
    });
  });
  for (const element of elements) if (element) observer.observe(element);
  return () => {
    observer.disconnect();
    if (frame) cancelAnimationFrame(frame);
  };
}
