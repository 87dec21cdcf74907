// Who an analytics event is from: the install's anonymous id, kept in local
// storage, and whether an OpenRouter key is set. No fingerprint of any key
// leaves the page: `activeKeyHash` is always null.
export const INSTALL_ID_KEY = 'vantor:anonymous-install-id';

export interface AnalyticsIdentity {
  anonymousInstallId: string | null;
  activeKeyHash: null;
  hasOpenRouterKey: boolean;
}

function newInstallId(): string {
  const uuid = typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function' ? crypto.randomUUID() : '';
  if (uuid) return `anon_${uuid}`;
  return `anon_${Date.now()}-${Math.random().toString(36).slice(2)}`;
}

/** The install's id, made and stored on first use; null when local storage cannot be used. */
export function anonymousInstallId(): string | null {
  try {
    const storage = window.localStorage;
    const stored = storage.getItem(INSTALL_ID_KEY);
    if (stored) return stored;
    const made = newInstallId();
    storage.setItem(INSTALL_ID_KEY, made);
    return made;
  } catch {
    return null;
  }
}

export function analyticsIdentity(openRouterApiKey: string): AnalyticsIdentity {
  return { anonymousInstallId: anonymousInstallId(), activeKeyHash: null, hasOpenRouterKey: openRouterApiKey.trim() !== '' };
}
