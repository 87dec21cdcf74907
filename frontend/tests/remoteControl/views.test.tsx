import { act } from 'react';
import { describe, expect, it, vi } from 'vitest';

import { DesktopGatewayProvider } from '../../src/remoteControl/DesktopGatewayProvider';
import { NO_BROKER_ADDRESS } from '../../src/remoteControl/gatewayConfig';
import { createGatewayLifecycle, type GatewayLifecycle } from '../../src/remoteControl/lifecycle';
import { PairingSheet } from '../../src/views/remoteControl/PairingSheet';
import { RemoteControlBadge } from '../../src/views/remoteControl/RemoteControlBadge';
import { RemoteControlMenu } from '../../src/views/remoteControl/RemoteControlMenu';
import { qrColoursFor } from '../../src/views/remoteControl/qrTheme';
import { badgeText, pairingLinkLine, switchTooltip, switchWord } from '../../src/views/remoteControl/remoteControlTexts';
import { settle } from '../support/scriptedShell';
import { testRoot } from '../support/testRoot';
import { installDesktop, type ScriptedDesktop } from './desktopGateway';

let desktop: ScriptedDesktop | null = null;
let lifecycle: GatewayLifecycle | null = null;
const page = testRoot({
  after: () => {
    lifecycle?.stop();
    desktop?.shell.uninstall();
    desktop = null;
  },
});

async function mount(options: Parameters<typeof installDesktop>[0], sheet = false) {
  desktop = installDesktop(options);
  lifecycle = createGatewayLifecycle();
  await act(async () => {
    page.root.render(
      <DesktopGatewayProvider lifecycle={lifecycle!}>
        <RemoteControlBadge />
        <RemoteControlMenu onOpenPairing={() => {}} />
        {sheet && <PairingSheet onClose={() => {}} />}
      </DesktopGatewayProvider>,
    );
    await settle();
  });
  // The switch waits for the start-up to finish.
  await until(() => !box().disabled);
}

/** Lets the page run, a task at a time, until `ready` holds (renders land between the rounds). */
async function until(ready: () => boolean) {
  for (let round = 0; round < 2_000 && !ready(); round += 1) {
    await act(async () => {
      await new Promise((resolve) => setTimeout(resolve, 2));
    });
  }
  expect(ready()).toBe(true);
}

const find = (selector: string) => page.container.querySelector(selector) ?? document.body.querySelector(selector);
const box = () => find('input[type="checkbox"]') as HTMLInputElement;

async function toggle() {
  await act(async () => {
    box().click();
  });
  await until(() => !box().disabled);
}

describe('the Remote Control views', () => {
  it.each([
    [{ enabled: false, status: 'online' }, 'OFF', 'Remote Control is off'],
    [{ enabled: true, status: 'online' }, 'ON', 'Remote Control is on until you turn it off'],
    [{ enabled: true, status: 'error' }, 'ERR', 'Remote Control stays on; the pipe is reconnecting'],
    [{ enabled: true, status: 'waiting' }, 'ON', 'Remote Control stays on (waiting)'],
    [{ enabled: true, status: 'waiting', error: 'Broker connection failed: refused' }, 'ERR', 'Remote Control stays on; the pipe is reconnecting'],
    [{ enabled: true, status: '' }, 'ON', 'Remote Control stays on (starting)'],
  ])('shows %o as %s', (state, word, tooltip) => {
    expect(switchWord(state)).toBe(word);
    expect(switchTooltip(state)).toBe(tooltip);
  });

  it.each([
    [{ enabled: true, status: 'connecting', error: null }, 'Remote Control Connecting', 'Not connected to the broker yet.'],
    [{ enabled: true, status: 'waiting', error: null }, 'Remote Control Connecting', 'Not connected to the broker yet.'],
    [{ enabled: true, status: 'waiting', error: 'Broker socket closed.' }, 'Remote Control Error', 'Not connected to the broker: Broker socket closed.'],
    [{ enabled: true, status: 'error', error: 'Broker socket closed.' }, 'Remote Control Error', 'Not connected to the broker: Broker socket closed.'],
    [{ enabled: true, status: 'online', error: null }, 'Remote Control Enabled', null],
  ])('says of %o only what is true of the link', (state, badge, line) => {
    expect(badgeText(state)).toBe(badge);
    expect(pairingLinkLine(state)).toBe(line);
  });

  it('turns on from the switch and shows the badge as the core reports the tunnel', async () => {
    await mount({});
    expect(find('[data-testid="remote-control-badge"]')).toBeNull();
    expect(find('.rc-switch-word')!.textContent).toBe('OFF');
    desktop!.core.status = 'connecting';
    await toggle();
    const badge = () => find('[data-testid="remote-control-badge"]')!;
    expect(badge().textContent).toBe('Remote Control Connecting');
    expect(badge().getAttribute('title')).toBe(`Tunnel ${String(desktop!.stored.tunnelId)}`);
    desktop!.core.status = 'online';
    await act(async () => {
      desktop!.shell.emit('gateway://status-changed', { status: 'ONLINE', tunnelId: desktop!.stored.tunnelId });
      await settle();
    });
    expect(badge().textContent).toBe('Remote Control Enabled');
    expect(find('[data-testid="remote-control-switch"]')!.getAttribute('title')).toBe('Remote Control is on until you turn it off');
    await toggle();
    expect(find('[data-testid="remote-control-badge"]')).toBeNull();
    expect(desktop!.stored.enabled).toBe(false);
  });

  it('says plainly that no broker address is configured', async () => {
    await mount({ addresses: null });
    await toggle();
    expect(find('[role="alert"]')!.textContent).toBe(NO_BROKER_ADDRESS);
    expect(box().checked).toBe(false);
    expect(box().disabled).toBe(false);
  });

  it('shows the core refusing the broker as an error while the switch stays on', async () => {
    await mount({ addresses: { brokerUrl: 'ws://broker.example/v1/tunnel/cli' } });
    desktop!.shell.handle('gateway_set_enabled', () => {
      throw 'A plain ws:// broker is refused unless it is on this machine.';
    });
    await toggle();
    expect(find('[role="alert"]')!.textContent).toBe('A plain ws:// broker is refused unless it is on this machine.');
    expect(find('.rc-switch-word')!.textContent).toBe('ERR');
    expect(find('[data-testid="remote-control-badge"]')!.textContent).toBe('Remote Control Error');
    expect(desktop!.stored.enabled).toBe(true);
  });

  it('draws the pairing code of the page address for this tunnel and copies it', async () => {
    const writeText = vi.fn(() => Promise.resolve());
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    await mount({ stored: { tunnelId: 'tunnel-42', deviceName: 'Linux' } }, true);
    await until(() => find('.rc-qr-image') !== null);
    expect((find('.rc-qr-image') as HTMLImageElement).src).toMatch(/^data:image\/png;base64,/);
    const link = find('.rc-sheet-link') as HTMLButtonElement;
    expect(link.textContent).toBe('https://remote.example/remote?tunnel=tunnel-42');
    await act(async () => {
      link.click();
      await settle();
    });
    expect(writeText).toHaveBeenCalledWith('https://remote.example/remote?tunnel=tunnel-42');
    expect(link.textContent).toBe('Copied link');
  });

  it('says so when no phone page address is configured', async () => {
    await mount({ addresses: { brokerUrl: 'ws://127.0.0.1:9/v1/tunnel/cli' } }, true);
    expect(find('.rc-sheet-missing')!.textContent).toMatch(/no phone page address/);
    expect(find('.rc-qr-frame')).toBeNull();
  });

  it('falls back to the dark QR colours for a theme without its own', () => {
    expect(qrColoursFor('terminal-dark')).toEqual(qrColoursFor('dark'));
    expect(qrColoursFor('light')).toEqual({ background: '#ffffff', qrForeground: '#111111', qrBackground: '#edeff2', frame: '#3763e0' });
  });
});
