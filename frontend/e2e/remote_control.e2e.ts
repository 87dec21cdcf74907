// Remote Control from the desktop window: the header menu's entry and switch
// row, the pairing sheet it opens, and what they say of the broker link when
// every connection fails (the test broker refusing desktops with 503, and a
// wss:// broker whose certificate this computer does not trust).
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';

import { appBinary, freshDataHome, removeDataHome, startApp, type RunningApp } from './harness/app';
import { appSuite } from './harness/suite';
import { waitFor } from './harness/webdriver';
import { startBroker, type BrokerOptions } from './remote_phone_steps';

const suite = appSuite('remote-desk', { 'README.md': '# Remote desk\n' }, { removeHome: true });

async function openBrandMenu(running: RunningApp) {
  await running.session.click(await waitFor('the brand button', () => running.session.findByText('button.brand-button', 'Quorvex')));
  return waitFor('the RemoteControl entry', () => running.session.findByText('button.brand-menu-item', 'RemoteControl'));
}

const switchState = (running: RunningApp) =>
  running.session.execute<{ word: string; checked: boolean; disabled: boolean; title: string; alert: string | null } | null>(
    `const row = document.querySelector('[data-testid="remote-control-switch"]');
     if (!row) return null;
     const box = row.querySelector('input[type="checkbox"]');
     const alert = document.querySelector('.rc-menu [role="alert"]');
     return { word: row.querySelector('.rc-switch-word').textContent, checked: box.checked, disabled: box.disabled,
              title: row.getAttribute('title'), alert: alert ? alert.textContent : null };`,
  );

describe('Remote Control in the window', () => {
  it('shows the switch below the RemoteControl entry and opens the pairing sheet', async () => {
    const running = await suite.start();
    await waitFor('the get-started stage', () => running.session.findByText('h2', 'Get started'));
    await openBrandMenu(running);
    const off = await waitFor('the switch row ready', async () => {
      const state = await switchState(running);
      return state && !state.disabled ? state : null;
    });
    expect(off).toMatchObject({ word: 'OFF', checked: false, title: 'Remote Control is off', alert: null });
    expect(await running.session.texts('.rc-switch-text span')).toEqual(['Allow Remote Control', 'Broker CLI relay for this desktop app.']);
    await running.screenshot('remote-control-01-menu');

    // This app was started without a broker address: turning on says so and stays off.
    const box = await running.session.find('[data-testid="remote-control-switch"] input[type="checkbox"]');
    await running.session.click(box);
    const refused = await waitFor('the refusal', async () => {
      const state = await switchState(running);
      return state?.alert && !state.disabled ? state : null;
    });
    expect(refused).toMatchObject({ word: 'OFF', checked: false, alert: 'Remote Control has no broker address configured.' });
    expect(await running.session.findAll('[data-testid="remote-control-badge"]')).toEqual([]);
    await running.screenshot('remote-control-02-no-broker');

    await running.session.click((await running.session.findByText('button.brand-menu-item', 'RemoteControl'))!);
    await waitFor('the pairing sheet', () => running.session.findByText('h2', 'Control from your phone.'));
    expect(await running.session.texts('.rc-sheet-line')).toEqual([
      'Scan to open Remote Control. Desk and side chats that are open on this computer show up on your phone.',
    ]);
    expect(await running.session.texts('.rc-sheet-remote')).toEqual(['REMOTE']);
    expect((await running.session.texts('.rc-sheet-missing'))[0]).toMatch(/no phone page address configured/);
    await running.screenshot('remote-control-03-pairing-sheet');

    await running.session.click(await running.session.find('.rc-sheet .settings-close'));
    await waitFor('the sheet closed', async () => (await running.session.findAll('.rc-sheet')).length === 0);

    // Escape closes it too, as every dialog of the window.
    await running.session.click(await openBrandMenu(running));
    await waitFor('the pairing sheet again', () => running.session.findByText('h2', 'Control from your phone.'));
    await running.session.type(await running.session.find('.rc-sheet .settings-close'), '\uE00C');
    await waitFor('the sheet closed by Escape', async () => (await running.session.findAll('.rc-sheet')).length === 0);
  });

  it('draws the pairing code of the phone page for this desktop and copies its link', async () => {
    const page = 'http://127.0.0.1:9/remote';
    const running = (suite.app = await startApp(suite.home, appBinary, { QUORVEX_REMOTE_PAGE_URL: page }));
    await waitFor('the get-started stage', () => running.session.findByText('h2', 'Get started'));
    await running.session.click((await openBrandMenu(running))!);
    await waitFor('the QR code', async () => (await running.session.findAll('.rc-qr-image')).length === 1);
    const image = await running.session.execute<{ src: string; width: number; loaded: boolean }>(
      `const img = document.querySelector('.rc-qr-image'); return { src: img.src.slice(0, 22), width: img.naturalWidth, loaded: img.complete };`,
    );
    expect(image).toEqual({ src: 'data:image/png;base64,', width: 224, loaded: true });
    const [link] = await running.session.texts('.rc-sheet-link');
    expect(link).toMatch(/^http:\/\/127\.0\.0\.1:9\/remote\?tunnel=[0-9a-f-]{36}$/);
    await running.screenshot('remote-control-04-pairing-code');

    await running.session.click(await running.session.find('.rc-sheet-link'));
    await waitFor('"Copied link"', () => running.session.findByText('.rc-sheet-link', 'Copied link'));
    await waitFor('the link back', () => running.session.findByText('.rc-sheet-link', link));

    // The same tunnel is shown after a restart: the identity is kept.
    suite.app = null;
    await running.stop();
    const again = (suite.app = await startApp(suite.home, appBinary, { QUORVEX_REMOTE_PAGE_URL: page }));
    await waitFor('the get-started stage', () => again.session.findByText('h2', 'Get started'));
    await again.session.click((await openBrandMenu(again))!);
    await waitFor('the same link', () => again.session.findByText('.rc-sheet-link', link));
  });

  it('says the link is not up, and why, while every connection to the broker fails', { timeout: 120000 }, async () => {
    const tlsDir = mkdtempSync(join(tmpdir(), 'quorvex-rc-tls-'));
    const cases: { name: string; broker: BrokerOptions; error: RegExp }[] = [
      { name: '503', broker: { refuseDesktops: 503 }, error: /^Broker connection failed: WebSocket handshake with ws:\/\/127\.0\.0\.1:\d+\/v1\/tunnel\/cli failed: the server answered 503 Service Unavailable$/ },
      { name: 'untrusted', broker: { tlsDir }, error: /^Broker connection failed: TLS handshake with wss:\/\/127\.0\.0\.1:\d+\/v1\/tunnel\/cli failed: .*certificate/ },
    ];
    try {
      for (const each of cases) {
        const broker = await startBroker(each.broker);
        const home = freshDataHome({ modelProvider: false });
        try {
          // Waits between attempts of 75, 150, 300, 600 ms ...
          const env: Record<string, string> = { QUORVEX_REMOTE_BROKER_URL: broker.cliUrl, QUORVEX_REMOTE_PAGE_URL: 'http://127.0.0.1:9/remote', QUORVEX_GATEWAY_TIME_SCALE: '0.05' };
          const running = (suite.app = await startApp(home, appBinary, env));
          await waitFor('the get-started stage', () => running.session.findByText('h2', 'Get started'));
          await openBrandMenu(running);
          const box = await waitFor('the switch', async () => {
            const state = await switchState(running);
            return state && !state.disabled ? running.session.find('[data-testid="remote-control-switch"] input[type="checkbox"]') : null;
          });
          // Every text the badge shows from now on is kept.
          await running.session.execute(
            `window.__badgeTexts = [];
             const keep = () => { const badge = document.querySelector('[data-testid="remote-control-badge"]'); if (badge) window.__badgeTexts.push(badge.textContent); };
             new MutationObserver(keep).observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });`,
          );
          await running.session.click(box);
          const failed = await waitFor(`the error (${each.name})`, async () => {
            const state = await switchState(running);
            return state?.word === 'ERR' && state.alert ? state : null;
          }, 30000);
          expect(failed.checked).toBe(true);
          expect(failed.alert).toMatch(each.error);
          expect(failed.title).toBe('Remote Control stays on; the pipe is reconnecting');
          // Through several attempts and the waits between them, the badge never says the link is up.
          await new Promise((resolve) => setTimeout(resolve, 1500));
          const badge = await running.session.execute<{ text: string; status: string; title: string }>(
            `const badge = document.querySelector('[data-testid="remote-control-badge"]');
             return { text: badge.textContent, status: badge.dataset.status, title: badge.getAttribute('title') };`,
          );
          expect(badge.text).toBe('Remote Control Error');
          expect(badge.status).toBe('error');
          expect(badge.title).toMatch(/^Tunnel [0-9a-f-]{36}: Broker connection failed: /);
          const seen = await running.session.execute<string[]>('return window.__badgeTexts;');
          expect(seen).not.toContain('Remote Control Enabled');
          expect((await switchState(running))?.word).toBe('ERR');
          await running.screenshot(`remote-control-05-${each.name}-menu`);

          // The pairing sheet still offers its code, and says the desktop is not reachable yet.
          await running.session.click((await running.session.findByText('button.brand-menu-item', 'RemoteControl'))!);
          const line = await waitFor('the link line', async () => (await running.session.texts('[data-testid="remote-control-link-state"]'))[0]);
          expect(line).toMatch(/^Not connected to the broker: Broker connection failed: /);
          await waitFor('the QR code', async () => (await running.session.findAll('.rc-qr-image')).length === 1);
          await running.screenshot(`remote-control-06-${each.name}-pairing`);
          await running.session.click(await running.session.find('.rc-sheet .settings-close'));
          suite.app = null;
          await running.stop();
        } finally {
          // The app goes first: it writes into its data home until it has ended.
          const left = suite.app;
          suite.app = null;
          if (left) await left.stop();
          await broker.stop();
          removeDataHome(home);
        }
      }
    } finally {
      rmSync(tlsDir, { recursive: true, force: true });
    }
  });
});
