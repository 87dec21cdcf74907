// The maker's analytics service as the shell hands it to the page
// (window.__QUORVEX__.metadata.analyticsUrl, from the core's analytics address
// setting). Without one, analytics are off and no request leaves the page.
export const EVENT_PATH = '/api/analytics/event';
const LOOPBACK = /^(localhost|127(\.\d{1,3}){3}|\[::1\])$/;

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
  if (typeof given !== 'string' || !given.trim()) return null;
  try {
    const url = new URL(given.trim());
    const web = url.protocol === 'https:' || (url.protocol === 'http:' && LOOPBACK.test(url.hostname));
    if (!web || url.username || url.password || url.pathname !== '/' || url.search || url.hash) return null;
    return `${url.origin}${EVENT_PATH}`;
  } catch {
    return null;
  }
}
