// The maker's analytics service as the shell hands it to the page
// (window.__QUORVEX__.metadata.analyticsUrl, from the core's analytics address
// setting). Without one, analytics are off and no request leaves the page.
import { usableServiceAddress } from '../core/serviceAddress';

export const EVENT_PATH = '/api/analytics/event';

/**
 * The event address, or null when no service address is set or it is not
 * "https://host[:port]" (plain http only to this computer).
 */
export function analyticsEventAddress(): string | null {
  let given: unknown;
  try {
    const shell = (window as unknown as { __QUORVEX__?: { metadata?: { analyticsUrl?: unknown } } }).__QUORVEX__;
    given = shell?.metadata?.analyticsUrl;
  } catch {
    return null;
  }
  const base = usableServiceAddress(given);
  if (!base || new URL(base).pathname !== '/') return null;
  return `${base}${EVENT_PATH}`;
}
