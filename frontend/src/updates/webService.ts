// The maker's web service: its base address as the core's settings name it, and its JSON errors.
import { invokeCore, isDesktopShell } from '../core/bridge';

/** The maker's home page: where an update is fetched by hand when the policy names no page. */
export const MAKER_HOME_PAGE = 'https://quorvex.dev/';

const LOOPBACK_HOSTS = new Set(['127.0.0.1', 'localhost', '[::1]']);

/** https anywhere; plain http only to this computer, so nothing the user writes crosses a network in the clear. */
export function usableServiceAddress(address: string): string | null {
  try {
    const url = new URL(address.trim());
    url.search = '';
    url.hash = '';
    const secure = url.protocol === 'https:' || (url.protocol === 'http:' && LOOPBACK_HOSTS.has(url.hostname));
    return secure ? url.toString().replace(/\/+$/, '') : null;
  } catch {
    return null;
  }
}

/**
 * The web service's base address without a trailing slash; null outside the desktop, when the
 * settings name none, or when the address is not one the page may use.
 */
export async function webServiceBase(): Promise<string | null> {
  if (!isDesktopShell()) return null;
  try {
    const value = await invokeCore<unknown>('vantor_desktop_web_service');
    return typeof value === 'string' ? usableServiceAddress(value) : null;
  } catch {
    return null;
  }
}

/** The `error` text of a failed answer's JSON body, else `fallback`. */
export async function serviceError(response: Response, fallback: string): Promise<string> {
  try {
    const body = (await response.json()) as unknown;
    if (body !== null && typeof body === 'object') {
      const error = (body as { error?: unknown }).error;
      if (typeof error === 'string' && error) return error;
    }
  } catch {
    // Not JSON: the fallback says what happened.
  }
  return fallback;
}
