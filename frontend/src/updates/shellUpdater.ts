// The shell's updater and process plugins as the update checks use them. The updater verifies a
// downloaded package's signature before it installs anything.

export interface OfferedPackage {
  version: string;
  /** Fetches the package, verifies its signature and installs it; rejects on any failure. */
  downloadAndInstall(): Promise<void>;
}

export interface UpdaterCheckOptions {
  headers?: Record<string, string>;
  timeout?: number;
}

export interface ShellUpdater {
  check(options?: UpdaterCheckOptions): Promise<OfferedPackage | null>;
  relaunch(): Promise<void>;
}

interface UpdateHandle {
  version?: unknown;
  downloadAndInstall?: (onEvent?: unknown, options?: UpdaterCheckOptions) => Promise<unknown>;
}

interface PluginObjects {
  updater?: { check?: (options?: UpdaterCheckOptions) => Promise<UpdateHandle | null> };
  process?: { relaunch?: () => Promise<unknown> };
}

function plugins(): PluginObjects {
  return ((window as unknown as { __QUORVEX__?: PluginObjects }).__QUORVEX__ ?? {}) as PluginObjects;
}

export const shellUpdater: ShellUpdater = {
  async check(options) {
    const check = plugins().updater?.check;
    if (typeof check !== 'function') throw new Error('The updater is not available.');
    const handle = await check(options);
    if (!handle || typeof handle.version !== 'string' || typeof handle.downloadAndInstall !== 'function') return null;
    const install = handle.downloadAndInstall.bind(handle);
    return {
      version: handle.version,
      downloadAndInstall: async () => {
        await install(undefined, options);
      },
    };
  },
  async relaunch() {
    const relaunch = plugins().process?.relaunch;
    if (typeof relaunch !== 'function') throw new Error('The process plugin is not available.');
    await relaunch();
  },
};
