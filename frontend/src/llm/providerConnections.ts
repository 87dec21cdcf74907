// A custom model provider connected from a settings view, told to whoever listens (the usage
// analytics report it to the vendor's tag). The views say it when a provider with an endpoint
// is saved; listeners never break the view that told them.

/** Where the provider was connected: the API keys dialog or the chat's start view. */
export type ProviderConnectSource = 'api_keys_modal' | 'compact_empty_state' | 'empty_state';

export interface ProviderConnection {
  /** The preset's id, or "custom" for an address the user typed. */
  providerId: string;
  source: ProviderConnectSource;
}

type Listener = (connection: ProviderConnection) => void;

const listeners = new Set<Listener>();

/** Hears every connection from now on; returns the function that stops it. */
export function onCustomProviderConnected(listener: Listener): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

export function announceCustomProviderConnected(connection: ProviderConnection): void {
  for (const listener of Array.from(listeners)) {
    try {
      listener(connection);
    } catch {
      // A listener's failure is its own.
    }
  }
}
