// BroadcastChannel as a browser scopes it: to one origin. Node's channel
// reaches every worker thread of the test process, so pages of two test
// files running side by side would hear each other on a channel of the same
// name (a copy's news, its queues); each origin made here names its channels
// apart, and only its own pages hear them.
const RUN = `${Math.random().toString(36).slice(2)}${Date.now().toString(36)}`;
let origins = 0;

/** A BroadcastChannel of a new origin, over `Channel` (the one the page sees now by default). */
export function originChannel(Channel: typeof BroadcastChannel = globalThis.BroadcastChannel): typeof BroadcastChannel {
  const origin = `origin-${RUN}-${(origins += 1)}`;
  return class OriginChannel extends Channel {
    constructor(name: string) {
      super(`${origin}:${name}`);
    }
  };
}
