// What the shell does at the window's level: the platform and fullscreen
// classes, deep links, the keyboard shortcuts, the update checks and the
// application menu's commands.
import { useCallback, useMemo } from 'react';

import { windowViewStore } from '../../lanes/windowView';
import { useDeepLinks } from './deepLinks';
import { useFullscreenClass, useMenuEvents, usePlatformClasses, useShortcuts } from './desktopEffects';
import { useDesktopUpdatesProvider } from './updates/desktopUpdatesContext';

export function useWindowEffects(desktop: boolean, dialogs: { openApiKeys(): void; openHelpDocs(section: string): void }) {
  const isSplit = useCallback(() => windowViewStore.get().layout === 'columns', []);
  usePlatformClasses(desktop);
  useDeepLinks(desktop);
  useFullscreenClass(desktop, () => {});
  useShortcuts(desktop, isSplit);
  const updates = useDesktopUpdatesProvider(desktop);
  const checkForUpdates = updates.checkForUpdates;
  const { openApiKeys, openHelpDocs } = dialogs;
  const menuHandlers = useMemo(
    () => ({
      openApiKeys,
      openHelpDocs: () => openHelpDocs('local-first-focus'),
      checkForUpdates,
    }),
    [checkForUpdates, openApiKeys, openHelpDocs],
  );
  useMenuEvents(desktop, menuHandlers);
  return updates;
}
