// The words the Remote Control views show for a state.
import type { RemoteControlState } from '../../remoteControl/lifecycle';

type Shown = Pick<RemoteControlState, 'enabled' | 'status'> & Partial<Pick<RemoteControlState, 'error'>>;

/**
 * What the broker link is, as the views tell it: up only once the broker took
 * the hello; an error from a failed attempt until a session comes online
 * (the core waits between attempts with the failure's text); connecting else.
 */
export function linkState(state: Shown): 'off' | 'online' | 'connecting' | 'error' {
  if (!state.enabled) return 'off';
  if (state.status === 'online') return 'online';
  if (state.status === 'error' || (state.status === 'waiting' && state.error)) return 'error';
  return 'connecting';
}

/** "ON", "OFF", or "ERR" while on with an error. */
export function switchWord(state: Shown): 'ON' | 'OFF' | 'ERR' {
  const link = linkState(state);
  if (link === 'off') return 'OFF';
  return link === 'error' ? 'ERR' : 'ON';
}

export function switchTooltip(state: Shown): string {
  const link = linkState(state);
  if (link === 'off') return 'Remote Control is off';
  if (link === 'online') return 'Remote Control is on until you turn it off';
  if (link === 'error') return 'Remote Control stays on; the pipe is reconnecting';
  return `Remote Control stays on (${state.status || 'starting'})`;
}

export function badgeText(state: Shown): string {
  const link = linkState(state);
  if (link === 'online') return 'Remote Control Enabled';
  if (link === 'error') return 'Remote Control Error';
  return 'Remote Control Connecting';
}

export function badgeTitle(tunnelId: string | null, error: string | null = null): string {
  const base = tunnelId ? `Tunnel ${tunnelId}` : 'Desktop gateway';
  return error ? `${base}: ${error}` : base;
}

/** The pairing sheet's line while Remote Control is on and the desktop not reachable yet; else null. */
export function pairingLinkLine(state: Shown): string | null {
  const link = linkState(state);
  if (link === 'off' || link === 'online') return null;
  return state.error ? `Not connected to the broker: ${state.error}` : 'Not connected to the broker yet.';
}
