// A stand-in for the shell's updater plugin: offers the package the test names (or none, or
// fails) and records what the page asked of it.
import type { OfferedPackage, ShellUpdater, UpdaterCheckOptions } from '../../src/updates/shellUpdater';

export interface StandInUpdater extends ShellUpdater {
  offer: { version: string; install?: () => Promise<void> } | null | Error;
  checks: (UpdaterCheckOptions | undefined)[];
  installs: string[];
  relaunches: number;
}

export function standInUpdater(offer: StandInUpdater['offer'] = null): StandInUpdater {
  const updater: StandInUpdater = {
    offer,
    checks: [],
    installs: [],
    relaunches: 0,
    async check(options) {
      updater.checks.push(options);
      const current = updater.offer;
      if (current instanceof Error) throw current;
      if (!current) return null;
      const offered: OfferedPackage = {
        version: current.version,
        downloadAndInstall: async () => {
          await current.install?.();
          updater.installs.push(current.version);
        },
      };
      return offered;
    },
    async relaunch() {
      updater.relaunches += 1;
    },
  };
  return updater;
}
