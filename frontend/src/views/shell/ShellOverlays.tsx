// What the shell lays over its two surfaces: the Roduzazed desk, the
// whiteboard, the help pages, the settings dialogs, and the parts without a
// face that keep the folder and the runs in step with the window.
import { Suspense } from 'react';

import { lazyPart, lazyPartInPlace } from '../../core/lazyPart';
import { DesktopWorkspaceSync } from '../../workspace/sync/DesktopWorkspaceSync';
import type { ShellDialogs } from '../common/ShellContext';
import { RoduzazedDeskHost } from '../roduzazed/desk/RoduzazedDeskHost';
import { RoduzazedRunOpener } from '../roduzazed/sidebar/RoduzazedRunOpener';
import { SettingsDialogsHost } from '../settings/SettingsDialogsHost';
import { useWhiteboardPayload } from './whiteboard/whiteboardPayload';

// The help pages load when first shown; the start view shows none.
const HelpDocsDialog = lazyPart(() => import('./HelpDocsDialog').then((module) => ({ default: module.HelpDocsDialog })));
// So does the whiteboard, on its first explanation.
const WhiteboardPanel = lazyPartInPlace(() => import('./whiteboard/WhiteboardPanel').then((module) => ({ default: module.WhiteboardPanel })));

export function ShellOverlays({ desktop, dialogs }: { desktop: boolean; dialogs: Pick<ShellDialogs, 'helpDocs' | 'closeHelpDocs'> }) {
  const [payload, closeWhiteboard] = useWhiteboardPayload();
  const { helpDocs, closeHelpDocs } = dialogs;
  return (
    <>
      {desktop && <RoduzazedDeskHost />}
      {payload && <WhiteboardPanel payload={payload} onClose={closeWhiteboard} dark={getComputedStyle(document.documentElement).colorScheme !== 'light'} />}
      {helpDocs.open && (
        <Suspense fallback={null}>
          <HelpDocsDialog section={helpDocs.section} presentation={helpDocs.presentation} onClose={closeHelpDocs} />
        </Suspense>
      )}
      {/* The browser edition's folder announces its changes through the same window events. */}
      <DesktopWorkspaceSync />
      {desktop && <RoduzazedRunOpener />}
      <SettingsDialogsHost />
    </>
  );
}
