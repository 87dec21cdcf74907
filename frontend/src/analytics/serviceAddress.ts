// The maker's analytics service as the shell hands it to the page
// (window.__QUORVEX__.metadata.analyticsUrl, from the core's analytics address
// setting). Without one, analytics are off and no request leaves the page.
export const EVENT_PATH = '/api/analytics/event';

/** The event address, or null when no usable http(s) service address is set. */
export function analyticsEventAddress(): string | null {
  let given: unknown;
  try {
    const shell = (window as unknown as { __QUORVEX__?: { metadata?: { analyticsUrl?: unknown } } }).__QUORVEX__;
    given = shell?.metadata?.analyticsUrl;
  } catch {
    return null;
  }
  if (typeof given !== 'string' || !given.trim()) return null;
  try {
    const url = new URL(given.trim());
    if (url.protocol !== 'https:' && url.protocol !== 'http:') return null;
    return `${url.origin}${url.pathname.replace(/\/+$/, '')}${EVENT_PATH}`;
  } catch {
    return null;
  }
}
