// Registers the start view's faces as the first script begins to run (this
// module is the entry's first import), from the bytes the page's inline script
// fetched while this script loaded; the entry renders once it settles.
import { registerStartFaces, type EarlyFiles } from './startFaces';

declare global {
  interface Window {
    quorvexStartFaces?: EarlyFiles;
  }
}

const early = typeof window === 'undefined' ? undefined : window.quorvexStartFaces;
if (early) delete window.quorvexStartFaces;

export const startFacesReady: Promise<void> = registerStartFaces({
  FontFace: typeof FontFace === 'undefined' ? undefined : FontFace,
  fonts: typeof document === 'undefined' ? undefined : document.fonts,
  early,
  fetch: (url) => fetch(url),
  setTimeout: (run, ms) => window.setTimeout(run, ms),
});
