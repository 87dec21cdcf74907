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

export async function runUpdateCheck(sources: UpdateSources, options: { manual: boolean }): Promise<UpdateVerdict> {
  const [current, policy] = await Promise.all([
    sources.currentVersion(),
    sources.readPolicy({ fresh: options.manual }).catch((): UpdatePolicy | null => null),
  ]);
  let offered: OfferedPackage | null = null;
  try {
    offered = await sources.updater.check(
      options.manual ? { headers: { 'Cache-Control': 'no-cache' }, timeout: MANUAL_CHECK_TIMEOUT_MS } : undefined,
    );
  } catch (reason) {
    console.warn('[desktop-update] updater check failed:', reason);
  }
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
