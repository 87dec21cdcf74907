// Remote Control's lifecycle in one window: turning the core's gateway on and
// off, registering this desktop with the device registry, the two heartbeats
// (registration every minute, presence every fifteen seconds) and the
// registrations that follow changes of the open chats. Heartbeats and lane
// subscriptions exist only between enable and disable in the page that
// enabled them.
import { desktopPlatform, failureText, invokeCore } from '../core/bridge';
import type { KeysOf } from '../core/pageRecords';
import type { GatewayStatusChange } from '../core/pageRecords.generated';
import { subscribeCore } from '../core/useCoreEvent';
import { createListenerSet } from '../core/listeners';
import { registrationAddress, remoteControlAddresses, type RemoteControlAddresses } from './addresses';
import { readDeviceIdentity, readStoredEnabled, readStoredTunnelId, storeEnabled, storeLastRegisteredAt } from './deviceRecord';
import { buildGatewayConfig, type GatewayConfig } from './gatewayConfig';
import { sendPresence, type PresencePayload } from './presence';
import { postRegistration, registrationBody, type RegistrationAnswer } from './registration';

export const REGISTER_INTERVAL_MS = 60_000;
export const PRESENCE_INTERVAL_MS = 15_000;
export const CREDENTIALS_NEEDED_EVENT = 'vantor:gateway-session-credentials-needed';
export const LANE_EVENTS = ['vantor://open-lanes-changed', 'vantor://chat-lane-desk-changed', 'vantor://side-chat-opened'] as const;

export interface RemoteControlState {
  enabled: boolean;
  status: string;
  tunnelId: string | null;
  error: string | null;
}

interface CoreGatewayState {
  status: string;
  tunnelId: string | null;
  error: string | null;
}

export interface GatewayLifecycle {
  enable(): Promise<RemoteControlState>;
  disable(): Promise<RemoteControlState>;
  /** Turns Remote Control back on when the user left it on; runs once per page. */
  startUp(): Promise<RemoteControlState>;
  refresh(): Promise<RemoteControlState>;
  register(): Promise<RegistrationAnswer>;
  /** The core's `gateway://status-changed`. */
  statusChanged(payload: unknown): Promise<void>;
  /** Hears every published state, starting with the latest one. */
  subscribe(listener: (state: RemoteControlState) => void): () => void;
  /** Stops the heartbeats and lane subscriptions without telling the core (the page goes away). */
  stop(): void;
}

const LOG = '[gatewayLifecycle]';
const text = (value: unknown) => (typeof value === 'string' ? value.trim() : '');

async function readCoreState(): Promise<CoreGatewayState | null> {
  try {
    const answer = await invokeCore('gateway_get_state');
    if (answer === null || typeof answer !== 'object') return null;
    return { status: text(answer.status).toLowerCase(), tunnelId: text(answer.tunnelId) || null, error: text(answer.error) || null };
  } catch {
    return null;
  }
}

/** The core's status, lower-cased; "" when it cannot be read. */
export async function coreStatus(): Promise<string> {
  return (await readCoreState())?.status ?? '';
}

/** The state as stored and as the core tells it. */
async function currentState(): Promise<RemoteControlState> {
  const [enabled, storedTunnel, core] = await Promise.all([
    readStoredEnabled().catch(() => false),
    readStoredTunnelId().catch(() => ''),
    readCoreState(),
  ]);
  return {
    enabled,
    status: core?.status || (enabled ? 'connecting' : 'disabled'),
    tunnelId: storedTunnel || core?.tunnelId || null,
    error: core?.error ?? null,
  };
}

const logged = (message: string) => (reason: unknown) => console.warn(LOG, message, failureText(reason));

/** The two heartbeats and the registrations that follow the open chats, while Remote Control is on. */
function createHeartbeats(register: () => Promise<RegistrationAnswer>, isActive: () => boolean) {
  let registerTimer: ReturnType<typeof setInterval> | null = null;
  let presenceTimer: ReturnType<typeof setInterval> | null = null;
  let laneUnsubscribes: (() => void)[] = [];

  const stopHeartbeats = () => {
    if (registerTimer !== null) clearInterval(registerTimer);
    if (presenceTimer !== null) clearInterval(presenceTimer);
    registerTimer = null;
    presenceTimer = null;
  };

  const startHeartbeats = () => {
    stopHeartbeats();
    registerTimer = setInterval(() => void register().catch(logged('register heartbeat failed:')), REGISTER_INTERVAL_MS);
    presenceTimer = setInterval(() => {
      if (isActive()) void sendPresence().catch(logged('presence heartbeat failed:'));
    }, PRESENCE_INTERVAL_MS);
  };

  const stopLanes = () => {
    for (const unsubscribe of laneUnsubscribes.splice(0)) unsubscribe();
  };

  const subscribeLanes = () => {
    stopLanes();
    laneUnsubscribes = LANE_EVENTS.map((event) =>
      subscribeCore('global', event, () => {
        if (isActive()) void register().catch(logged('open-lane register failed:'));
      }),
    );
  };

  return {
    startHeartbeats,
    subscribeLanes,
    stop: () => {
      stopHeartbeats();
      stopLanes();
    },
  };
}

type RegisteredConfig = Pick<GatewayConfig, 'tunnelId' | 'deviceName' | 'deviceSecret' | 'platform'>;

/** What the lifecycle tells the registry: its address, a registration, and that this desktop went offline. */
function createRegistryPosts(addresses: () => RemoteControlAddresses) {
  let refusalLogged = false;
  /** The registration address; a registry the secret may not travel to is refused once, in the log. */
  const registryAddress = (): string | null => {
    const { registryUrl } = addresses();
    const address = registrationAddress(registryUrl);
    if (registryUrl && !address && !refusalLogged) {
      refusalLogged = true;
      console.warn(LOG, 'registry address refused: the device secret travels only over https or to this computer.');
    }
    return address;
  };

  const post = (config: RegisteredConfig, enabled: boolean, online: boolean, presence: PresencePayload | null) => {
    const address = registryAddress();
    if (!address) return Promise.resolve<RegistrationAnswer>({ ok: false, skipped: true });
    const now = Date.now();
    return postRegistration(address, registrationBody({ ...config, enabled, online, presence, now }));
  };

  /** The registry hears this desktop is offline; its failures are ignored. */
  const postOffline = async (enabled: boolean, config: GatewayConfig | null): Promise<void> => {
    try {
      const target = config ?? { ...(await readDeviceIdentity()), platform: await desktopPlatform().catch(() => '') };
      await post(target, enabled, false, null);
    } catch {
      // The next registration corrects the registry.
    }
  };

  return { registryAddress, post, postOffline };
}

/** The lifecycle's states as published: each told to every listener, and the latest to a listener that comes late. */
function createStatePublisher() {
  let latest: RemoteControlState | null = null;
  const listeners = createListenerSet((error) => console.warn(LOG, 'state listener failed:', failureText(error)));
  const publish = (state: RemoteControlState): RemoteControlState => {
    latest = state;
    listeners.tell();
    return state;
  };
  const subscribe: GatewayLifecycle['subscribe'] = (listener) => {
    const stop = listeners.subscribe(() => {
      if (latest) listener(latest);
    });
    // A view that mounts late sees the state published before it.
    if (latest) listener(latest);
    return stop;
  };
  return { publish, subscribe };
}

export function createGatewayLifecycle(addresses: () => RemoteControlAddresses = remoteControlAddresses): GatewayLifecycle {
  let active: GatewayConfig | null = null;
  let toggling = false;
  // The session's latest status event since the enable began. The enable's answer is the state when
  // the session started; the session may come online (or fail) and say so before that answer arrives.
  let heard: { status: string; error: string | null } | null = null;
  // Read through a call: the event handler sets it while the enable awaits its answer.
  const heardSoFar = () => heard;
  const { publish, subscribe } = createStatePublisher();

  const { registryAddress, post, postOffline } = createRegistryPosts(addresses);

  const register = async (): Promise<RegistrationAnswer> => {
    const config = active;
    if (!config || (await coreStatus()) !== 'online') return { ok: false, skipped: true };
    if (!registryAddress()) return { ok: false, skipped: true };
    const presence = await sendPresence();
    const answer = await post(config, true, true, presence);
    if (answer.ok) await storeLastRegisteredAt(Date.now()).catch(() => {});
    return answer;
  };

  const beats = createHeartbeats(() => register(), () => active !== null);
  const stop = beats.stop;

  const enable = async (): Promise<RemoteControlState> => {
    const identity = await readDeviceIdentity();
    const platform = await desktopPlatform().catch(() => '');
    const config = buildGatewayConfig(identity, addresses().brokerUrl, platform);
    toggling = false;
    await storeEnabled(true);
    heard = null;
    const answer = await invokeCore('gateway_set_enabled', { enabled: true, config });
    active = config;
    window.dispatchEvent(new CustomEvent(CREDENTIALS_NEEDED_EVENT));
    const answered = answer && typeof answer === 'object' ? text(answer.status).toLowerCase() : '';
    const reported = heardSoFar();
    const status = reported?.status || answered;
    if (status === 'online') void register().catch(logged('online register failed:'));
    beats.startHeartbeats();
    beats.subscribeLanes();
    return publish({ enabled: true, status: status || 'connecting', tunnelId: config.tunnelId, error: reported?.error ?? null });
  };

  const disable = async (): Promise<RemoteControlState> => {
    if (toggling) return currentState();
    toggling = true;
    const previous = active;
    try {
      stop();
      active = null;
      const identity = await readDeviceIdentity();
      await invokeCore('gateway_set_enabled', { enabled: false, config: null });
      await storeEnabled(false);
      void postOffline(false, previous);
      return publish({ enabled: false, status: 'disabled', tunnelId: previous?.tunnelId ?? identity.tunnelId, error: null });
    } catch (reason) {
      const message = failureText(reason);
      const state = await currentState().catch(() => ({ enabled: true, status: 'error', tunnelId: previous?.tunnelId ?? null, error: null }));
      publish({ ...state, error: message });
      throw reason;
    } finally {
      toggling = false;
    }
  };

  const bringUp = async (): Promise<RemoteControlState> => {
    if (!(await readStoredEnabled().catch(() => false))) return publish(await currentState());
    try {
      return await enable();
    } catch (reason) {
      stop();
      active = null;
      void postOffline(true, null);
      const tunnelId = (await readStoredTunnelId().catch(() => '')) || null;
      return publish({ enabled: true, status: 'error', tunnelId, error: failureText(reason) });
    }
  };

  // One start-up per page, however often the window's provider mounts.
  let started: Promise<RemoteControlState> | null = null;
  const startUp = () => {
    if (!started) started = bringUp();
    return started;
  };

  const statusChanged = async (payload: unknown): Promise<void> => {
    const fields: KeysOf<GatewayStatusChange> = payload !== null && typeof payload === 'object' ? payload : {};
    const status = text(fields.status).toLowerCase();
    // A session reports "disabled" only once it was stopped: such a late word of an earlier session
    // says nothing of the one an enable under way started.
    if (status && status !== 'disabled') heard = { status, error: text(fields.error) || null };
    if (status === 'online' && active) {
      await register().catch(logged('online register failed:'));
      return;
    }
    if (status !== 'disabled' || toggling) return;
    if (!(await readStoredEnabled().catch(() => false))) return;
    const config = active;
    void postOffline(true, config);
    const tunnelId = config?.tunnelId || (await readStoredTunnelId().catch(() => '')) || null;
    publish({ enabled: true, status: 'connecting', tunnelId, error: null });
  };

  return {
    enable,
    disable,
    startUp,
    refresh: async () => publish(await currentState()),
    register,
    statusChanged,
    subscribe,
    stop,
  };
}

let pageLifecycle: GatewayLifecycle | null = null;
/** The page's one lifecycle (made on first use). */
export function gatewayLifecycle(): GatewayLifecycle {
  if (!pageLifecycle) pageLifecycle = createGatewayLifecycle();
  return pageLifecycle;
}
