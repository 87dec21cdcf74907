// Telling the device registry about this desktop: one JSON POST per
// registration, online (with the presence lists) or offline (empty lists).
import type { PresencePayload } from './presence';

export interface RegistrationInput {
  tunnelId: string;
  deviceName: string;
  deviceSecret: string;
  platform: string;
  enabled: boolean;
  online: boolean;
  presence: PresencePayload | null;
  now: number;
}

export interface RegistrationAnswer {
  ok: boolean;
  skipped?: boolean;
  [field: string]: unknown;
}

export function registrationBody(input: RegistrationInput): Record<string, unknown> {
  const online = input.online && input.presence !== null;
  return {
    tunnelId: input.tunnelId,
    cwdName: input.deviceName,
    displayName: input.deviceName,
    platform: input.platform || 'desktop',
    source: 'desktop-app',
    status: input.online ? 'active' : 'disconnected',
    enabled: input.enabled,
    online: input.online,
    deviceSecret: input.deviceSecret,
    projects: online ? input.presence!.projects : [],
    recents: online ? input.presence!.recents : [],
    hellohelloAt: input.presence?.hellohelloAt ?? input.now,
  };
}

/** A registry that has not answered by then is given up; the next heartbeat tries again. */
export const REGISTRATION_TIMEOUT_MS = 20_000;

function giveUpAfter(ms: number): AbortSignal | undefined {
  return typeof AbortSignal !== 'undefined' && typeof AbortSignal.timeout === 'function' ? AbortSignal.timeout(ms) : undefined;
}

/** Posts a registration; the answer's JSON fields with `ok` set from the HTTP status. */
export async function postRegistration(address: string, body: Record<string, unknown>): Promise<RegistrationAnswer> {
  const response = await fetch(address, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
    signal: giveUpAfter(REGISTRATION_TIMEOUT_MS),
  });
  let fields: Record<string, unknown> = {};
  try {
    const parsed: unknown = await response.json();
    if (parsed !== null && typeof parsed === 'object' && !Array.isArray(parsed)) fields = parsed as Record<string, unknown>;
  } catch {
    // An answer without JSON carries only its status.
  }
  return { ...fields, ok: response.ok };
}
