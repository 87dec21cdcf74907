// The browser edition's shell module: the providers, stores and shell, rendered into the page's root once the
// start view's faces are registered, as the desktop window's entry (./main.tsx) renders them. The page's first
// module (./startEntry.ts) asks for it at once; where that module drew the start view, the shell takes the page
// over from it in a render that yields to the page between its pieces, and its commit puts the same markup in
// its place.
import { startTransition } from 'react';
import { createRoot } from 'react-dom/client';

import { startFacesReady } from './theme/startFacesReady';
import { removeLocal } from './core/storage';
import { takeDrawnStartView } from './startView';
import { StartViewTakeOver } from './startViewTakeOver';
import { shellElement } from './shellElement';

removeLocal('vantor:runtime-trace-feed:v1');

const root = document.getElementById('root');
if (root) {
  void startFacesReady.then(() => {
    const drawn = takeDrawnStartView();
    const page = shellElement(drawn ? <StartViewTakeOver drawn={drawn} /> : null);
    const shell = createRoot(root);
    if (drawn) startTransition(() => shell.render(page));
    else shell.render(page);
  });
}
