// The words the Remote Control views show for a state.
import type { RemoteControlState } from '../lifecycle';

type Shown = Pick<RemoteControlState, 'enabled' | 'status'>;

/** "ON", "OFF", or "ERR" while on with an error. */
export function switchWord(state: Shown): 'ON' | 'OFF' | 'ERR' {
  if (!state.enabled) return 'OFF';
  return state.status === 'error' ? 'ERR' : 'ON';
}

export function switchTooltip(state: Shown): string {
  if (!state.enabled) return 'Remote Control is off';
  if (state.status === 'online') return 'Remote Control is on until you turn it off';
  if (state.status === 'error') return 'Remote Control stays on; the pipe is reconnecting';
  return `Remote Control stays on (${state.status || 'starting'})`;
}

export function badgeText(status: string): string {
  if (status === 'connecting') return 'Remote Control Connecting';
  if (status === 'error') return 'Remote Control Error';
  return 'Remote Control Enabled';
}

export const badgeTitle = (tunnelId: string | null) => (tunnelId ? `Tunnel ${tunnelId}` : 'Desktop gateway');
