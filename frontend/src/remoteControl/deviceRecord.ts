// This desktop's Remote Control record: the flags and ids kept in the shell's
// key-value store file gateway.json (written on every change), and the device
// secret, which lives in the core's private key store and never in that file.
import { desktopPlatform } from '../core/bridge';
import { keyValueFile } from '../core/keyValueFile';
import { readHeldKey, storeProviderKey } from '../llm/keyVault';

const STORE_FILE = 'gateway.json';

export interface DeviceIdentity {
  enabled: boolean;
  tunnelId: string;
  deviceName: string;
  deviceSecret: string;
  lastRegisteredAt: number | null;
}

/** The name the phone shows for a host platform as the core names it. */
export function deviceNameFor(platform: string): string {
  const name = platform.trim().toLowerCase();
  if (name === 'darwin' || name === 'macos') return 'Mac';
  if (name === 'windows' || name === 'win32') return 'Windows';
  if (name === 'linux') return 'Linux';
  return 'Desktop';
}

const isMac = (platform: string) => deviceNameFor(platform) === 'Mac';

function randomBase36(): string {
  return Math.random().toString(36).slice(2, 12) || '0';
}

function randomUuid(): string | null {
  try {
    const source = globalThis.crypto;
    return typeof source?.randomUUID === 'function' ? source.randomUUID() : null;
  } catch {
    return null;
  }
}

export const newTunnelId = () => randomUuid() ?? `desktop-${Date.now()}-${randomBase36()}`;
export const newDeviceSecret = () => randomUuid() ?? `${Date.now()}-${randomBase36()}`;

/** The key-store name that holds a tunnel's device secret. */
export const deviceSecretKeyName = (tunnelId: string) => `remote-control:${tunnelId}`;

let store = keyValueFile(STORE_FILE);
const readField = (key: string) => store.read(key);
const writeField = (key: string, value: unknown) => store.write(key, value);

const text = (value: unknown) => (typeof value === 'string' ? value.trim() : '');

/** Whether the user left Remote Control on. */
export async function readStoredEnabled(): Promise<boolean> {
  return (await readField('enabled')) === true;
}

export async function readStoredTunnelId(): Promise<string> {
  return text(await readField('tunnelId'));
}

export function storeEnabled(enabled: boolean): Promise<void> {
  return writeField('enabled', enabled);
}

export function storeLastRegisteredAt(at: number): Promise<void> {
  return writeField('lastRegisteredAt', at);
}

async function readOrCreate(): Promise<DeviceIdentity> {
  const [enabled, storedTunnel, storedName, registeredAt] = await Promise.all([
    readField('enabled'),
    readField('tunnelId'),
    readField('deviceName'),
    readField('lastRegisteredAt'),
  ]);
  let tunnelId = text(storedTunnel);
  if (!tunnelId) {
    tunnelId = newTunnelId();
    await writeField('tunnelId', tunnelId);
  }
  const platform = await desktopPlatform().then(text, () => '');
  let deviceName = text(storedName);
  if (!deviceName || (deviceName.toLowerCase() === 'linux' && isMac(platform))) {
    deviceName = deviceNameFor(platform);
    await writeField('deviceName', deviceName);
  }
  const secretName = deviceSecretKeyName(tunnelId);
  let deviceSecret = await readHeldKey(secretName);
  if (!deviceSecret) {
    deviceSecret = newDeviceSecret();
    await storeProviderKey(secretName, deviceSecret);
  }
  return {
    enabled: enabled === true,
    tunnelId,
    deviceName,
    deviceSecret,
    lastRegisteredAt: typeof registeredAt === 'number' ? registeredAt : null,
  };
}

let reading: Promise<DeviceIdentity> | null = null;

/**
 * The identity, with any missing part created and stored first. Readers that
 * overlap share one read, so a first start never makes two tunnel ids.
 */
export function readDeviceIdentity(): Promise<DeviceIdentity> {
  if (!reading) {
    reading = readOrCreate().finally(() => {
      reading = null;
    });
  }
  return reading;
}

/** Forgets the loaded store handle (a test's fresh shell). */
export function resetDeviceRecordForTests(): void {
  store = keyValueFile(STORE_FILE);
  reading = null;
}
