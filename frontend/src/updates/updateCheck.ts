// One update check: the maker's policy and the shell's updater, combined into a verdict.
import { failureText } from '../core/bridge';
import { policyVerdict, type UpdatePolicy, type UpdateVerdict } from './policy';
import type { OfferedPackage, ShellUpdater } from './shellUpdater';

export const MANUAL_CHECK_TIMEOUT_MS = 15_000;

export interface UpdateSources {
  currentVersion(): Promise<string>;
  /** Rejects when the policy cannot be read (no service address included). */
  readPolicy(options: { fresh: boolean }): Promise<UpdatePolicy>;
  updater: ShellUpdater;
}

export const NO_UPDATE_SOURCE = 'Neither the update policy nor the updater answered.';

/** Why neither source answered, each in its own words. */
export function noUpdateSourceText(policyReason: string, updaterReason: string): string {
  const bare = (reason: string) => reason.trim().replace(/\.+$/, '');
  return `${bare(NO_UPDATE_SOURCE)}: the policy: ${bare(policyReason)}; the updater: ${bare(updaterReason)}.`;
}

/** A warning line with its reason in the same text: a console that keeps only a message's first part still shows why. */
export function warnUpdate(what: string, reason: unknown): void {
  console.warn(`[desktop-update] ${what}: ${failureText(reason)}`);
}

/**
 * A failing source counts as offering nothing; when both fail the check fails, so that an
 * unreachable service is not reported as being up to date.
 */
export async function runUpdateCheck(sources: UpdateSources, options: { manual: boolean }): Promise<UpdateVerdict> {
  let policyFailure: string | null = null;
  const [current, policy] = await Promise.all([
    sources.currentVersion(),
    sources.readPolicy({ fresh: options.manual }).catch((reason): UpdatePolicy | null => {
      policyFailure = failureText(reason);
      return null;
    }),
  ]);
  let offered: OfferedPackage | null = null;
  let updaterFailure: string | null = null;
  try {
    offered = await sources.updater.check(
      options.manual ? { headers: { 'Cache-Control': 'no-cache' }, timeout: MANUAL_CHECK_TIMEOUT_MS } : undefined,
    );
  } catch (reason) {
    warnUpdate('updater check failed', reason);
    updaterFailure = failureText(reason);
  }
  if (policyFailure !== null && updaterFailure !== null) throw new Error(noUpdateSourceText(policyFailure, updaterFailure));
  const fromPolicy = policyVerdict(current, policy);
  const level = fromPolicy.level === 'required' ? 'required' : offered || fromPolicy.level === 'recommended' ? 'recommended' : 'none';
  if (level === 'none') return { level, currentVersion: current, policy };
  return {
    level,
    currentVersion: current,
    policy,
    targetVersion: offered?.version ?? fromPolicy.targetVersion,
    message: fromPolicy.message,
    downloadUrl: fromPolicy.downloadUrl,
    packageOffered: offered !== null,
    autoUpdateFailed: offered === null && fromPolicy.level !== 'none',
  };
}
