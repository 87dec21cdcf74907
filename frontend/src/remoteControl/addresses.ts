// The addresses Remote Control works with, as the shell hands them to the page
// (window.__QUORVEX__.metadata.remoteControl): the broker's WebSocket address
// for desktops, the device registry and the phone's Remote Control page. Any of
// them may be missing; a missing or blank one reads as null.

export interface RemoteControlAddresses {
  brokerUrl: string | null;
  registryUrl: string | null;
  pageUrl: string | null;
}

const address = (value: unknown): string | null => (typeof value === 'string' && value.trim() ? value.trim() : null);

export function remoteControlAddresses(): RemoteControlAddresses {
  let given: Record<string, unknown> = {};
  try {
    const shell = (window as unknown as { __QUORVEX__?: { metadata?: { remoteControl?: unknown } } }).__QUORVEX__;
    const raw = shell?.metadata?.remoteControl;
    if (raw !== null && typeof raw === 'object') given = raw as Record<string, unknown>;
  } catch {
    // No shell object: nothing configured.
  }
  return { brokerUrl: address(given.brokerUrl), registryUrl: address(given.registryUrl), pageUrl: address(given.pageUrl) };
}

const LOOPBACK_HOSTS = new Set(['127.0.0.1', 'localhost', '[::1]']);

/**
 * Whether an address may carry this desktop's device secret: https anywhere,
 * plain http only to this computer.
 */
export function carriesSecretsSafely(address: string): boolean {
  try {
    const url = new URL(address);
    if (url.protocol === 'https:') return true;
    return url.protocol === 'http:' && LOOPBACK_HOSTS.has(url.hostname);
  } catch {
    return false;
  }
}

/** The registry's registration address, or null without a registry (or one the secret may not travel to). */
export function registrationAddress(registryUrl: string | null): string | null {
  if (!registryUrl || !carriesSecretsSafely(registryUrl)) return null;
  return `${registryUrl.replace(/\/+$/, '')}/api/remote/register-tunnel`;
}

/** The phone's address for this desktop's tunnel, or null without a page address. */
export function pairingAddress(pageUrl: string | null, tunnelId: string): string | null {
  if (!pageUrl || !tunnelId) return null;
  try {
    const url = new URL(pageUrl);
    if (url.protocol !== 'https:' && url.protocol !== 'http:') return null;
    url.searchParams.set('tunnel', tunnelId);
    return url.toString();
  } catch {
    return null;
  }
}
