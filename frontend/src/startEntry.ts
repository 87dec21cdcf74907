// The browser edition's first module: the style sheet, the start view's faces, and the start view drawn as
// soon as they are registered (./startView.ts); the shell's module (./browserMain.tsx) is asked for at once
// and takes the page over when it has loaded; the desktop window's page starts at ./main.tsx. The style
// sheets are imported here, in the order the shell's modules import them, so the whole sheet is the page's
// first one.
import { startFacesReady } from './theme/startFacesReady';
import './views/remoteControl/remoteControl.css';
import './views/shell/feedback/feedback.css';
import './views/shell/updates/updateStrip.css';
import './views/roduzazed/sidebar/sidebar.css';
import './views/files/files.css';
import './theme/fonts';
import './theme/themes.css';
import './styles/tokens.css';
import './styles/shell.css';
import './styles/chat.css';
import './views/settings/settings.css';
import { drawStartViewIfItMatches } from './startView';

void startFacesReady.then(drawStartViewIfItMatches);
void import('./browserMain');
