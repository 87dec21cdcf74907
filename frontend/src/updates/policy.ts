// The maker's update policy: reading it from the web service and the verdict it gives.
import { MAKER_HOME_PAGE, serviceError } from './webService';
import { isOlder } from './version';

export interface UpdatePolicy {
  minVersion?: string;
  recommendedVersion?: string;
  latestVersion?: string;
  message?: string;
  downloadUrl?: string;
}

export type UpdateLevel = 'none' | 'recommended' | 'required';

export type UpdateVerdict =
  | { level: 'none'; currentVersion: string; policy: UpdatePolicy | null }
  | {
      level: 'recommended' | 'required';
      currentVersion: string;
      policy: UpdatePolicy | null;
      targetVersion: string;
      message: string;
      downloadUrl: string;
      /** The shell's updater offered a package to install. */
      packageOffered: boolean;
      /** The policy asked for an update but the updater offered none. */
      autoUpdateFailed: boolean;
    };

export const DEFAULT_UPDATE_MESSAGE = "Don't stay stuck in the past. Update now!";
const POLICY_PATH = '/api/desktop/update-policy';

function text(value: unknown): string | undefined {
  return typeof value === 'string' && value.trim() ? value.trim() : undefined;
}

function policyFrom(body: unknown): UpdatePolicy {
  if (body === null || typeof body !== 'object') return {};
  const raw = body as Record<string, unknown>;
  return {
    minVersion: text(raw.minVersion),
    recommendedVersion: text(raw.recommendedVersion),
    latestVersion: text(raw.latestVersion),
    message: text(raw.message),
    downloadUrl: text(raw.downloadUrl),
  };
}

/** Reads the policy; a fresh read asks every cache on the way to fetch it anew. */
export async function readUpdatePolicy(base: string, options: { fresh?: boolean } = {}): Promise<UpdatePolicy> {
  const headers: Record<string, string> = { Accept: 'application/json' };
  let address = `${base}${POLICY_PATH}`;
  const init: RequestInit = { method: 'GET', headers };
  if (options.fresh) {
    address += '?fresh=1';
    headers['Cache-Control'] = 'no-cache';
    init.cache = 'no-store';
  }
  const response = await fetch(address, init);
  if (!response.ok) throw new Error(await serviceError(response, `Update policy failed with ${response.status}`));
  return policyFrom(await response.json());
}

/** Only web addresses are opened for a manual download; anything else falls back to the home page. */
function downloadAddress(policy: UpdatePolicy): string {
  if (policy.downloadUrl) {
    try {
      const url = new URL(policy.downloadUrl);
      if (url.protocol === 'https:' || url.protocol === 'http:') return url.toString();
    } catch {
      // Not an address.
    }
  }
  return MAKER_HOME_PAGE;
}

export interface PolicyVerdict {
  level: UpdateLevel;
  targetVersion: string;
  message: string;
  downloadUrl: string;
}

export function policyVerdict(current: string, policy: UpdatePolicy | null): PolicyVerdict {
  const minimum = policy?.minVersion ?? '0.0.0';
  const recommended = policy?.recommendedVersion ?? policy?.latestVersion ?? minimum;
  const message = policy?.message ?? DEFAULT_UPDATE_MESSAGE;
  const downloadUrl = downloadAddress(policy ?? {});
  if (isOlder(current, minimum)) return { level: 'required', targetVersion: minimum, message, downloadUrl };
  if (isOlder(current, recommended)) return { level: 'recommended', targetVersion: recommended, message, downloadUrl };
  return { level: 'none', targetVersion: current, message, downloadUrl };
}
