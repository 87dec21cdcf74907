// The desktop window's entry: the style sheet, module-load work, then the root view tree once the start
// view's faces are registered. The window's page is built with this module as its first one
// (vite.window.config.ts); the browser edition's page starts at ./startEntry.ts, whose shell is ./browserMain.tsx.
import { startFacesReady } from './theme/startFacesReady';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';

import { App } from './App';
import { LlmProvider } from './llm/LlmProvider';
import { removeLocal } from './core/storage';
import './theme/fonts';
import './theme/themes.css';
import './styles/tokens.css';
import './styles/shell.css';
import './styles/chat.css';
import './views/settings/settings.css';
import { WorkspaceBrainProvider } from './threads/WorkspaceBrainProvider';
import { WorkspaceProvider } from './workspace/WorkspaceProvider';

removeLocal('vantor:runtime-trace-feed:v1');

const root = document.getElementById('root');
if (root) {
  // Providers, outermost first: LLM settings › workspace store › threads › the app root.
  void startFacesReady.then(() => createRoot(root).render(
    <StrictMode>
      <LlmProvider>
        <WorkspaceProvider>
          <WorkspaceBrainProvider>
            <App />
          </WorkspaceBrainProvider>
        </WorkspaceProvider>
      </LlmProvider>
    </StrictMode>,
  ));
}
