// The maker's web service: its base address as the core's settings name it, and its JSON errors.
import { invokeCore, isDesktopShell } from '../core/bridge';
import { usableServiceAddress } from '../core/serviceAddress';

/** The maker's home page: where an update is fetched by hand when the policy names no page. */
export const MAKER_HOME_PAGE = 'https://quorvex.dev/';

/**
 * The web service's base address without a trailing slash; null outside the desktop, when the
 * settings name none, or when the address is not one the page may use.
 */
export async function webServiceBase(): Promise<string | null> {
  if (!isDesktopShell()) return null;
  try {
    const value = await invokeCore('vantor_desktop_web_service');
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
