// Work that stands after the page's first paint: a task run once the next frame has been painted and
// the document has loaded. A file asked for before the document's load holds that load back until it
// is in, and work done in the first render's task holds back the first frame, so what the start view
// does not draw is asked for here.

/**
 * Calls `then` in a task after the next frame has been painted and the document has loaded (at once
 * where frames are not known). Returns a cancel.
 */
export function afterPaintAndLoad(then: () => void): () => void {
  let timer: ReturnType<typeof setTimeout> | null = null;
  let frame: number | null = null;
  let done = false;
  const onLoad = () => {
    if (done) return;
    done = true;
    timer = setTimeout(then, 0);
  };
  const painted = () => {
    if (document.readyState === 'complete') onLoad();
    else window.addEventListener('load', onLoad, { once: true });
  };
  // A frame's callbacks run before it is painted; a task they post runs after.
  if (typeof requestAnimationFrame === 'function')
    frame = requestAnimationFrame(() => {
      frame = null;
      timer = setTimeout(painted, 0);
    });
  else painted();
  return () => {
    done = true;
    if (frame !== null) cancelAnimationFrame(frame);
    if (timer) clearTimeout(timer);
    window.removeEventListener('load', onLoad);
  };
}
