// The page's whole view tree, the same in the desktop window and the browser edition. Providers, outermost
// first: LLM settings › workspace store › threads › the app root; `extra` renders beside the app (the browser
// edition's take-over of its drawn start view).
import { StrictMode, type ReactNode } from 'react';

import { App } from './App';
import { LlmProvider } from './llm/LlmProvider';
import { WorkspaceBrainProvider } from './threads/WorkspaceBrainProvider';
import { WorkspaceProvider } from './workspace/WorkspaceProvider';

export function shellElement(extra?: ReactNode) {
  return (
    <StrictMode>
      <LlmProvider>
        <WorkspaceProvider>
          <WorkspaceBrainProvider>
            <App />
          </WorkspaceBrainProvider>
        </WorkspaceProvider>
      </LlmProvider>
      {extra}
    </StrictMode>
  );
}
