// Addresses "quorvex://..." the application was started with or handed later:
// their query parameters are copied into the page's own address (replacing
// same-named ones, without a new history entry) and `vantor:desktop-deep-link`
// is sent.
import { useEffect } from 'react';

export const DEEP_LINK_EVENT = 'vantor:desktop-deep-link';

/** The page address with the query parameters of every "quorvex://" address laid over it; null when none matched. */
export function pageAddressWithDeepLinks(pageHref: string, addresses: unknown): string | null {
  const list = Array.isArray(addresses) ? addresses : typeof addresses === 'string' ? [addresses] : [];
  const page = new URL(pageHref);
  let matched = false;
  for (const address of list) {
    if (typeof address !== 'string' || !address.startsWith('quorvex://')) continue;
    matched = true;
    const query = address.indexOf('?');
    if (query < 0) continue;
    const params = new URLSearchParams(address.slice(query + 1).split('#')[0]);
    for (const key of new Set(params.keys())) page.searchParams.delete(key);
    for (const [key, value] of params) page.searchParams.append(key, value);
  }
  return matched ? page.toString() : null;
}

let markReady: () => void = () => {};
/** Resolves once the deep-link set-up has finished, whether or not it succeeded. */
export const deepLinkSetup: Promise<void> = new Promise((resolve) => {
  markReady = resolve;
});

interface DeepLinkInterface {
  getCurrent?: () => Promise<unknown>;
  onOpenUrl?: (handler: (urls: unknown) => void) => Promise<() => void>;
}

function apply(addresses: unknown): void {
  const next = pageAddressWithDeepLinks(window.location.href, addresses);
  if (next === null) return;
  window.history.replaceState(window.history.state, '', next);
  window.dispatchEvent(new CustomEvent(DEEP_LINK_EVENT));
}

export function useDeepLinks(enabled: boolean): void {
  useEffect(() => {
    if (!enabled) {
      markReady();
      return undefined;
    }
    let live = true;
    let unlisten: (() => void) | null = null;
    const plugin = (window.__QUORVEX__ as unknown as { deepLink?: DeepLinkInterface } | undefined)?.deepLink;
    (async () => {
      try {
        if (!plugin) return;
        const current = await plugin.getCurrent?.();
        if (live) apply(current);
        const stop = await plugin.onOpenUrl?.((urls) => live && apply(urls));
        if (!live) stop?.();
        else unlisten = stop ?? null;
      } catch (error) {
        console.warn('[desktop] deep link set-up failed:', error);
      } finally {
        markReady();
      }
    })();
    return () => {
      live = false;
      unlisten?.();
    };
  }, [enabled]);
}
