// Watching elements' sizes for a measure that writes to the page (a custom property, a state
// that moves other elements): the measure runs once in the frame after a change, never inside the
// engine's round of size notifications, so what it moves is noticed in a round of its own and the
// engine never drops notifications (the "ResizeObserver loop" error).
export function observeSizeNextFrame(elements: readonly (Element | null | undefined)[], measure: () => void): () => void {
  if (typeof ResizeObserver !== 'function') return () => {};
  let frame = 0;
  const observer = new ResizeObserver(() => {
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
