// The maker's web services as the settings name them: the page talks to one only over https, or
// over plain http to this computer, so nothing the user writes crosses a network in the clear.
const LOOPBACK = /^(localhost|127(\.\d{1,3}){3}|\[::1\])$/;

/**
 * The service's base address without a query, fragment or trailing slash; null when `given` is
 * not such an address or carries credentials.
 */
export function usableServiceAddress(given: unknown): string | null {
  if (typeof given !== 'string' || !given.trim()) return null;
  try {
    const url = new URL(given.trim());
    const secure = url.protocol === 'https:' || (url.protocol === 'http:' && LOOPBACK.test(url.hostname));
    if (!secure || url.username || url.password) return null;
    url.search = '';
    url.hash = '';
    return url.toString().replace(/\/+$/, '');
  } catch {
    return null;
  }
}
