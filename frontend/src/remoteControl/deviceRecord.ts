// This desktop's Remote Control record: the flags and ids kept in the shell's
// key-value store file gateway.json (written on every change), and the device
// secret, which lives in the core's private key store and never in that file.
import { desktopHostName, desktopPlatform } from '../core/bridge';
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

/** The platform's own name, for a computer whose host name is not known. */
export function deviceNameFor(platform: string): string {
  const name = platform.trim().toLowerCase();
  if (name === 'darwin' || name === 'macos') return 'Mac';
  if (name === 'windows' || name === 'win32') return 'Windows';
  if (name === 'linux') return 'Linux';
  return 'Desktop';
}

/** The name the phone shows for this computer: its host name, or its platform's name without one. */
export function deviceNameOf(hostName: string, platform: string): string {
  return hostName.trim() || deviceNameFor(platform);
}

/** A name this record once stored for the platform alone, before it used the host name. */
const PLATFORM_NAMES = new Set(['linux', 'mac', 'windows', 'desktop']);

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
  const [platform, hostName] = await Promise.all([desktopPlatform().then(text, () => ''), desktopHostName().then(text, () => '')]);
  let deviceName = text(storedName);
  const named = deviceNameOf(hostName, platform);
  if (!deviceName || (PLATFORM_NAMES.has(deviceName.toLowerCase()) && deviceName !== named)) {
    deviceName = named;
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
