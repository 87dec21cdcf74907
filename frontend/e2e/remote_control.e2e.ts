// Remote Control from the desktop window: the header menu's entry and switch
// row, and the pairing sheet it opens.
import { describe, expect, it } from 'vitest';

import { appBinary, startApp, type RunningApp } from './harness/app';
import { appSuite } from './harness/suite';
import { waitFor } from './harness/webdriver';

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
});
