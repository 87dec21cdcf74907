// Starts fetching the start view's faces as the first script begins to run
// (this module is the entry's first import); the entry renders once it settles.
import { registerStartFaces } from './startFaces';

export const startFacesReady: Promise<void> = registerStartFaces({
  FontFace: typeof FontFace === 'undefined' ? undefined : FontFace,
  fonts: typeof document === 'undefined' ? undefined : document.fonts,
  fetch: (url) => fetch(url),
  setTimeout: (run, ms) => window.setTimeout(run, ms),
});
