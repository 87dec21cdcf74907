// Page views and interface events for the analytics vendor's tag. The page
// shell loads the tag (window.gtag) and its settings (window.__vantorTag)
// where it is wanted; without them every function here does nothing.
import type { ProviderConnectSource } from '../llm/providerConnections';

type TagFunction = (...args: unknown[]) => void;

interface TagSettings {
  measurementId?: unknown;
  /** The path plus query the shell already reported. */
  initialPageView?: unknown;
  crossDomains?: unknown;
  contentGroup?: unknown;
}

function loadedTag(): { tag: TagFunction; measurementId: string; settings: TagSettings } | null {
  const page = window as unknown as { gtag?: unknown; __vantorTag?: TagSettings };
  const settings = page.__vantorTag;
  if (typeof page.gtag !== 'function' || !settings || typeof settings.measurementId !== 'string' || !settings.measurementId) return null;
  return { tag: page.gtag as TagFunction, measurementId: settings.measurementId, settings };
}

const contentGroupOf = (settings: TagSettings) => (typeof settings.contentGroup === 'string' ? settings.contentGroup : undefined);

function quietly(report: () => void): void {
  try {
    report();
  } catch {
    // The vendor's tag never breaks the page.
  }
}

/** Reports the current page when it is not the one the shell reported at load. */
export function reportPageView(): void {
  quietly(() => {
    const loaded = loadedTag();
    if (!loaded) return;
    const path = `${window.location.pathname}${window.location.search}`;
    if (path === loaded.settings.initialPageView) return;
    const crossDomains = Array.isArray(loaded.settings.crossDomains) ? loaded.settings.crossDomains : [];
    loaded.tag('config', loaded.measurementId, {
      page_path: path,
      linker: { domains: crossDomains },
      content_group: contentGroupOf(loaded.settings),
    });
  });
}

export function reportInterfaceEvent(name: string, params: Record<string, unknown> = {}): void {
  quietly(() => {
    const loaded = loadedTag();
    if (!loaded) return;
    loaded.tag('event', name, { send_to: loaded.measurementId, content_group: contentGroupOf(loaded.settings), ...params });
  });
}

/** A custom provider with an endpoint was saved. */
export function reportCustomProviderConnected(providerId: string, source: ProviderConnectSource): void {
  reportInterfaceEvent('custom_model_provider_connected', { provider: providerId.trim() || 'custom', source });
}
