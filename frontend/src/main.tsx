// The desktop window's entry: the style sheet, module-load work, then the root view tree once the start
// view's faces are registered. The window's page is built with this module as its first one
// (vite.window.config.ts); the browser edition's page starts at ./startEntry.ts, whose shell is ./browserMain.tsx.
import { startFacesReady } from './theme/startFacesReady';
import { createRoot } from 'react-dom/client';

import { shellElement } from './shellElement';
import { removeLocal } from './core/storage';
import './theme/fonts';
import './theme/themes.css';
import './styles/tokens.css';
import './styles/shell.css';
import './styles/chat.css';
import './views/settings/settings.css';

removeLocal('vantor:runtime-trace-feed:v1');

const root = document.getElementById('root');
if (root) {
  void startFacesReady.then(() => createRoot(root).render(shellElement()));
}
