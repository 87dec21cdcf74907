// The two instruments every window runs, started by the surface selector: the
// session health probe on every surface, the lifecycle analytics where the
// app shell shows; the settings views' provider connections go to the
// vendor's tag on every surface.
import { useEffect } from 'react';

import { afterPaintAndLoad } from '../core/afterPaintAndLoad';
import { onCustomProviderConnected } from '../llm/providerConnections';
import { useLifecycleAnalytics } from './useLifecycleAnalytics';
import { reportCustomProviderConnected } from './vendorTag';

const APP_SHELL_SURFACES = new Set(['desktop', 'browser']);

export function useWindowInstruments(surface: string): void {
  // The probe answers only when asked (from the console or a bench), so it is asked for after the first paint.
  useEffect(
    () =>
      afterPaintAndLoad(() => {
        import('./health/sessionHealthProbe').then(
          (module) => module.installSessionHealthProbe(),
          (error) => console.warn('[session-health] the probe could not load:', error),
        );
      }),
    [],
  );
  useEffect(() => onCustomProviderConnected(({ providerId, source }) => reportCustomProviderConnected(providerId, source)), []);
  useLifecycleAnalytics(APP_SHELL_SURFACES.has(surface));
}
