// The browser edition's shell module: the providers, stores and shell, rendered into the page's root once the
// start view's faces are registered, as the desktop window's entry (./main.tsx) renders them. The page's first
// module (./startEntry.ts) asks for it at once; where that module drew the start view, the shell takes the page
// over from it in a render that yields to the page between its pieces, and its commit puts the same markup in
// its place.
import { startTransition, StrictMode } from 'react';
import { createRoot } from 'react-dom/client';

import { startFacesReady } from './theme/startFacesReady';
import { App } from './App';
import { LlmProvider } from './llm/LlmProvider';
import { removeLocal } from './core/storage';
import { takeDrawnStartView } from './startView';
import { StartViewTakeOver } from './startViewTakeOver';
import { WorkspaceBrainProvider } from './threads/WorkspaceBrainProvider';
import { WorkspaceProvider } from './workspace/WorkspaceProvider';

removeLocal('vantor:runtime-trace-feed:v1');

const root = document.getElementById('root');
if (root) {
  void startFacesReady.then(() => {
    const drawn = takeDrawnStartView();
    // Providers, outermost first: LLM settings › workspace store › threads › the app root.
    const page = (
      <StrictMode>
        <LlmProvider>
          <WorkspaceProvider>
            <WorkspaceBrainProvider>
              <App />
            </WorkspaceBrainProvider>
          </WorkspaceProvider>
        </LlmProvider>
        {drawn ? <StartViewTakeOver drawn={drawn} /> : null}
      </StrictMode>
    );
    const shell = createRoot(root);
    if (drawn) startTransition(() => shell.render(page));
    else shell.render(page);
  });
}
