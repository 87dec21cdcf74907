// The update controller's collaborators in the desktop window.
import { invokeCore, isDesktopShell } from '../core/bridge';
import { readUpdatePolicy } from './policy';
import { shellUpdater } from './shellUpdater';
import type { UpdateControllerDeps } from './updateController';
import { currentVersion } from './version';
import { webServiceBase } from './webService';

export const NO_WEB_SERVICE = 'No web service address is set.';

/** Opens an address through the shell's opener, else in a new window that learns nothing of this page. */
export async function openInBrowser(address: string): Promise<void> {
  if (isDesktopShell()) {
    await invokeCore('vantor_open_external_url', { url: address });
    return;
  }
  window.open(address, '_blank', 'noopener,noreferrer');
}

export function desktopUpdateDeps(): UpdateControllerDeps {
  return {
    currentVersion,
    readPolicy: async ({ fresh }) => {
      const base = await webServiceBase();
      if (!base) throw new Error(NO_WEB_SERVICE);
      return readUpdatePolicy(base, { fresh });
    },
    updater: shellUpdater,
    openDownloadPage: openInBrowser,
  };
}
