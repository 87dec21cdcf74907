// One update check: the maker's policy and the shell's updater, combined into a verdict.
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

/**
 * A failing source counts as offering nothing; when both fail the check fails, so that an
 * unreachable service is not reported as being up to date.
 */
export async function runUpdateCheck(sources: UpdateSources, options: { manual: boolean }): Promise<UpdateVerdict> {
  let policyRead = true;
  const [current, policy] = await Promise.all([
    sources.currentVersion(),
    sources.readPolicy({ fresh: options.manual }).catch((): UpdatePolicy | null => {
      policyRead = false;
      return null;
    }),
  ]);
  let offered: OfferedPackage | null = null;
  let updaterAnswered = true;
  try {
    offered = await sources.updater.check(
      options.manual ? { headers: { 'Cache-Control': 'no-cache' }, timeout: MANUAL_CHECK_TIMEOUT_MS } : undefined,
    );
  } catch (reason) {
    console.warn('[desktop-update] updater check failed:', reason);
    updaterAnswered = false;
  }
  if (!policyRead && !updaterAnswered) throw new Error(NO_UPDATE_SOURCE);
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
