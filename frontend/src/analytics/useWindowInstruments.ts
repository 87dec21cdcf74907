// The two instruments every window runs, started by the surface selector: the
// session health probe on every surface, the lifecycle analytics where the
// app shell shows.
import { useEffect } from 'react';

import { installSessionHealthProbe } from './health/sessionHealthProbe';
import { useLifecycleAnalytics } from './useLifecycleAnalytics';

const APP_SHELL_SURFACES = new Set(['desktop', 'browser']);

export function useWindowInstruments(surface: string): void {
  useEffect(() => {
    installSessionHealthProbe();
  }, []);
  useLifecycleAnalytics(APP_SHELL_SURFACES.has(surface));
}
