import { act } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import type { UpdateVerdict } from '../../../src/updates/policy';
import {
  DesktopUpdatesContext,
  useDesktopUpdatesProvider,
  type DesktopUpdates,
} from '../../../src/views/shell/updates/desktopUpdatesContext';
import { UpdateStrip } from '../../../src/views/shell/updates/UpdateStrip';
import { settle } from '../../support/scriptedShell';
import { testRoot } from '../../support/testRoot';
import { standInUpdater } from '../../updates/standInUpdater';

const page = testRoot();
afterEach(() => vi.restoreAllMocks());

const update: UpdateVerdict = {
  level: 'recommended',
  currentVersion: '0.4.79',
  policy: {},
  targetVersion: '0.4.80',
  message: 'New tools.',
  downloadUrl: 'https://get.test/',
  packageOffered: true,
  autoUpdateFailed: false,
};

const base: DesktopUpdates = {
  enabled: true,
  verdict: null,
  installingVersion: '',
  manualStatus: null,
  manualVersion: '',
  refusal: '',
  updateNow: () => {},
  dismiss: () => {},
  checkForUpdates: () => {},
};

describe('UpdateStrip', () => {
  it.each([
    [{ installingVersion: '0.4.80', verdict: update }, 'installing', 'UpdatingAlmost there — Quorvex 0.4.80 will restart when ready.'],
    [{ manualStatus: 'checking' }, 'checking', 'UpdatesChecking for updates…'],
    [{ manualStatus: 'failed' }, 'checking', "UpdatesCouldn't reach the update service.Try again in a moment.Dismiss"],
    [{ manualStatus: 'current', manualVersion: '0.4.79' }, 'current', "UpdatesYou're up to date.Quorvex 0.4.79"],
    [{ manualStatus: 'checking', verdict: update }, 'recommended', 'UpdateQuorvex 0.4.80 is available.New tools.Update now'],
    [
      { verdict: update, refusal: "the package's signature is for version 0.4.70, not for the offered 0.4.80" },
      'recommended',
      "UpdateQuorvex 0.4.80 is available.Not installed: the package's signature is for version 0.4.70, not for the offered 0.4.80.Update now",
    ],
    [
      { verdict: { ...update, autoUpdateFailed: true }, refusal: 'The update could not be installed.' },
      'recommended',
      'UpdateQuorvex 0.4.80 is available.Not installed: The update could not be installed.Update now',
    ],
    [{}, null, ''],
    [{ enabled: false, verdict: update }, null, ''],
  ] as const)('state %j shows tone %s', async (state, tone, text) => {
    await act(async () =>
      page.root.render(
        <DesktopUpdatesContext.Provider value={{ ...base, ...(state as Partial<DesktopUpdates>) }}>
          <UpdateStrip />
        </DesktopUpdatesContext.Provider>,
      ),
    );
    const strip = page.container.querySelector('[role=status]');
    expect(strip?.getAttribute('data-tone') ?? null).toBe(tone);
    expect(strip?.getAttribute('aria-live') ?? 'polite').toBe('polite');
    expect(page.container.textContent).toBe(text);
  });

  it('a required minimum with no package names the version, and "Update now" opens the download page', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const opened: string[] = [];
    const updater = standInUpdater();
    let updates: DesktopUpdates = base;
    function Shell() {
      updates = useDesktopUpdatesProvider(true, () => ({
        currentVersion: async () => '0.4.79',
        readPolicy: async () => ({ minVersion: '0.5.0', downloadUrl: 'https://get.test/' }),
        updater,
        openDownloadPage: async (address) => {
          opened.push(address);
        },
      }));
      return (
        <DesktopUpdatesContext.Provider value={updates}>
          <UpdateStrip />
        </DesktopUpdatesContext.Provider>
      );
    }
    await act(async () => page.root.render(<Shell />));
    await act(async () => {
      updates.checkForUpdates();
      await settle();
    });
    expect(page.container.querySelector('[role=status]')?.getAttribute('data-tone')).toBe('required');
    expect(page.container.textContent).toBe('UpdateQuorvex 0.5.0 is available.Fresh build is ready when you are.Update now');
    await act(async () => {
      page.container.querySelector<HTMLButtonElement>('.update-strip-button')!.click();
      await settle();
    });
    expect(opened).toEqual(['https://get.test/']);
    expect(updater.installs).toEqual([]);
  });
});
