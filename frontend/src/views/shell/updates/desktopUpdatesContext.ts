// The window's update state as the shell hands it to its views.
import { createContext, useContext, useEffect, useState, useSyncExternalStore } from 'react';

import { desktopUpdateDeps } from '../../../updates/desktopUpdates';
import { UpdateController, type UpdateControllerDeps, type UpdateState } from '../../../updates/updateController';

export interface DesktopUpdates extends UpdateState {
  enabled: boolean;
  updateNow(): void;
  dismiss(): void;
  checkForUpdates(): void;
}

const ignore = () => {};

export const DesktopUpdatesContext = createContext<DesktopUpdates>({
  enabled: false,
  verdict: null,
  installingVersion: '',
  manualStatus: null,
  manualVersion: '',
  refusal: '',
  updateNow: ignore,
  dismiss: ignore,
  checkForUpdates: ignore,
});

export function useDesktopUpdates(): DesktopUpdates {
  return useContext(DesktopUpdatesContext);
}

/** The update controller of this window: checking only while enabled (the desktop), stopped on unmount. */
export function useDesktopUpdatesProvider(enabled: boolean, makeDeps: () => UpdateControllerDeps = desktopUpdateDeps): DesktopUpdates {
  const [controller] = useState(() => new UpdateController(makeDeps()));
  const state = useSyncExternalStore(controller.subscribe, controller.get);
  useEffect(() => {
    if (!enabled) return undefined;
    controller.start();
    return () => controller.stop();
  }, [enabled, controller]);
  const [actions] = useState(() => ({
    updateNow: () => void controller.updateNow(),
    dismiss: () => controller.dismiss(),
    checkForUpdates: () => void controller.checkForUpdates(),
  }));
  return { ...state, enabled, ...(enabled ? actions : { updateNow: ignore, dismiss: ignore, checkForUpdates: ignore }) };
}
