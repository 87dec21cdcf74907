// Release version order and the running version.
import { appVersion } from '../core/bridge';

/** The version reported when the shell cannot say which one runs. */
export const FALLBACK_VERSION = '0.1.0';

function versionParts(version: string): number[] {
  return version
    .trim()
    .replace(/^[vV]/, '')
    .split('.')
    .map((part) => {
      const digits = /^\d+/.exec(part);
      return digits ? Number(digits[0]) : 0;
    });
}

/** Negative when `a` is older than `b`, positive when newer, 0 when they name the same release. */
export function compareVersions(a: string, b: string): number {
  const left = versionParts(a);
  const right = versionParts(b);
  for (let i = 0; i < Math.max(left.length, right.length); i += 1) {
    const difference = (left[i] ?? 0) - (right[i] ?? 0);
    if (difference !== 0) return difference < 0 ? -1 : 1;
  }
  return 0;
}

export function isOlder(version: string, than: string): boolean {
  return compareVersions(version, than) < 0;
}

/** The running application's version, or the fallback when the shell does not answer. */
export async function currentVersion(): Promise<string> {
  return (await appVersion()) ?? FALLBACK_VERSION;
}
