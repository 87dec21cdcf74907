// What the window hands the core to turn Remote Control on.
import type { DeviceIdentity } from './deviceRecord';

export const NO_BROKER_ADDRESS = 'Remote Control has no broker address configured.';

export interface GatewayConfig {
  tunnelId: string;
  deviceName: string;
  deviceSecret: string;
  brokerUrl: string;
  brokerSecret: string | null;
  platform: string;
}

/** The configuration for this identity; fails plainly without a broker address. */
export function buildGatewayConfig(identity: DeviceIdentity, brokerUrl: string | null, platform: string, brokerSecret = ''): GatewayConfig {
  if (!brokerUrl) throw new Error(NO_BROKER_ADDRESS);
  return {
    tunnelId: identity.tunnelId,
    deviceName: identity.deviceName,
    deviceSecret: identity.deviceSecret,
    brokerUrl,
    brokerSecret: brokerSecret || null,
    platform: platform.trim() || 'desktop',
  };
}
