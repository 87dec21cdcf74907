// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { UpdatePolicy } from '../../src/updates/policy';
import { UpdateController } from '../../src/updates/updateController';
import { standInUpdater, type StandInUpdater } from './standInUpdater';

interface Rig {
  controller: UpdateController;
  updater: StandInUpdater;
  opened: string[];
  policyReads: boolean[];
  setPolicy(policy: UpdatePolicy | Error): void;
}

function rig(policy: UpdatePolicy | Error, updater = standInUpdater()): Rig {
  let current = policy;
  const opened: string[] = [];
  const policyReads: boolean[] = [];
  const controller = new UpdateController({
    currentVersion: async () => '0.4.79',
    readPolicy: async ({ fresh }) => {
      policyReads.push(fresh);
      if (current instanceof Error) throw current;
      return current;
    },
    updater,
    openDownloadPage: async (address) => {
      opened.push(address);
    },
  });
  return { controller, updater, opened, policyReads, setPolicy: (next) => (current = next) };
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('periodic checks', () => {
  it('check after 12 seconds and then every 30 minutes, keep the verdict when nothing answers, and never install', async () => {
    const { controller, updater, policyReads, setPolicy } = rig({ minVersion: '0.5.0' }, standInUpdater({ version: '0.5.0' }));
    controller.start();
    await vi.advanceTimersByTimeAsync(11_999);
    expect(policyReads).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(policyReads).toEqual([false]);
    expect(controller.get().verdict).toMatchObject({ level: 'required', targetVersion: '0.5.0', packageOffered: true });

    setPolicy(new Error('offline'));
    updater.offer = new Error('offline');
    await vi.advanceTimersByTimeAsync(1_800_000);
    expect(controller.get().verdict).toMatchObject({ level: 'required' });
    expect(console.warn).toHaveBeenCalledWith('[desktop-update] check failed: Neither the update policy nor the updater answered: the policy: offline; the updater: offline.');

    setPolicy({ latestVersion: '0.4.79' });
    updater.offer = null;
    await vi.advanceTimersByTimeAsync(1_800_000);
    expect(policyReads).toEqual([false, false, false]);
    expect(controller.get().verdict).toBeNull();
    expect(updater.installs).toEqual([]);
    expect(updater.relaunches).toBe(0);

    controller.stop();
    await vi.advanceTimersByTimeAsync(3_600_000);
    expect(policyReads).toHaveLength(3);
  });
});

describe('manual check', () => {
  it('shows "current" for 4.5 seconds and ignores a second check started meanwhile', async () => {
    const { controller, policyReads } = rig({ latestVersion: '0.4.79' });
    const first = controller.checkForUpdates();
    expect(controller.get().manualStatus).toBe('checking');
    const second = controller.checkForUpdates();
    await Promise.all([first, second]);
    expect(policyReads).toEqual([true]);
    expect(controller.get()).toMatchObject({ manualStatus: 'current', manualVersion: '0.4.79', verdict: null });
    await vi.advanceTimersByTimeAsync(4_499);
    expect(controller.get().manualStatus).toBe('current');
    await vi.advanceTimersByTimeAsync(1);
    expect(controller.get().manualStatus).toBeNull();
  });

  it('a check that reaches neither the policy nor the updater shows "failed" until dismissed', async () => {
    const { controller: broken } = rig(new Error('offline'), standInUpdater(new Error('offline')));
    await broken.checkForUpdates();
    expect(broken.get().manualStatus).toBe('failed');
    expect(console.warn).toHaveBeenCalledWith('[desktop-update] manual check failed: Neither the update policy nor the updater answered: the policy: offline; the updater: offline.');
    broken.dismiss();
    expect(broken.get().manualStatus).toBeNull();
  });
});

describe('update now', () => {
  it('installs the package the updater offers again, then relaunches', async () => {
    let finishInstall = () => {};
    const install = () => new Promise<void>((resolve) => (finishInstall = resolve));
    const { controller, updater, opened } = rig({}, standInUpdater({ version: '0.4.80', install }));
    await controller.checkForUpdates();
    expect(controller.get().verdict).toMatchObject({ level: 'recommended', targetVersion: '0.4.80' });
    const updating = controller.updateNow();
    await vi.advanceTimersByTimeAsync(0);
    expect(controller.get().installingVersion).toBe('0.4.80');
    await controller.checkForUpdates();
    expect(updater.checks).toHaveLength(2);
    finishInstall();
    await updating;
    expect(updater.installs).toEqual(['0.4.80']);
    expect(updater.relaunches).toBe(1);
    expect(opened).toEqual([]);
  });

  it.each([
    ['the updater offers nothing', null, ''],
    ['the install fails', { version: '0.5.0', install: () => Promise.reject(new Error('bad signature')) }, 'bad signature'],
    [
      'the updater refuses the package',
      { version: '0.5.0', install: () => Promise.reject("the package's signature is for version 0.4.70, not for the offered 0.5.0") },
      "the package's signature is for version 0.4.70, not for the offered 0.5.0",
    ],
    ['the install fails without a reason', { version: '0.5.0', install: () => Promise.reject(undefined) }, 'The update could not be installed.'],
    ['the check fails', new Error('offline'), ''],
  ])('opens the download page when %s, keeping why a package was refused', async (_case, offer, refusal) => {
    const { controller, updater, opened } = rig({ minVersion: '0.5.0', downloadUrl: 'https://get.test/' });
    await controller.checkForUpdates();
    expect(controller.get().verdict).toMatchObject({ level: 'required', autoUpdateFailed: true });
    updater.offer = offer;
    await controller.updateNow();
    expect(opened).toEqual(['https://get.test/']);
    expect(controller.get().installingVersion).toBe('');
    expect(controller.get().refusal).toBe(refusal);
    expect(updater.relaunches).toBe(0);
  });

  it('forgets a refusal when the next try starts and when no update is left', async () => {
    const refuse = { version: '0.5.0', install: () => Promise.reject(new Error('bad signature')) };
    const retried = rig({ minVersion: '0.5.0' }, standInUpdater(refuse));
    await retried.controller.checkForUpdates();
    await retried.controller.updateNow();
    expect(retried.controller.get().refusal).toBe('bad signature');
    let finishInstall = () => {};
    retried.updater.offer = { version: '0.5.0', install: () => new Promise<void>((resolve) => (finishInstall = resolve)) };
    const updating = retried.controller.updateNow();
    await vi.advanceTimersByTimeAsync(0);
    expect(retried.controller.get()).toMatchObject({ installingVersion: '0.5.0', refusal: '' });
    finishInstall();
    await updating;
    expect(retried.updater.relaunches).toBe(1);

    const current = rig({ minVersion: '0.5.0' }, standInUpdater(refuse));
    await current.controller.checkForUpdates();
    await current.controller.updateNow();
    expect(current.controller.get().refusal).toBe('bad signature');
    current.setPolicy({ latestVersion: '0.4.79' });
    current.updater.offer = null;
    await current.controller.checkForUpdates();
    expect(current.controller.get()).toMatchObject({ verdict: null, refusal: '' });
  });

  it('does nothing without an update verdict', async () => {
    const { controller, updater } = rig({}, standInUpdater({ version: '0.4.80' }));
    await controller.updateNow();
    expect(updater.checks).toEqual([]);
  });
});
