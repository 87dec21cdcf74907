// The app shell in the real window: the files dock tucks away and comes back,
// and stays tucked away across a restart; without an analytics address the
// page sends nothing to another origin.
import { describe, expect, it } from 'vitest';

import type { RunningApp } from './harness/app';
import { appSuite } from './harness/suite';
import { waitFor } from './harness/webdriver';

const suite = appSuite('harbour-notes', { 'notes.md': '# Notes\n' }, { removeHome: true });

const dockState = (running: RunningApp) =>
  running.session.execute<{ collapsed: string; edge: boolean; surfaceRight: number; windowWidth: number }>(
    `const surface = document.querySelector('.workspace-surface');
     return {
       collapsed: document.documentElement.dataset.workspaceCollapsed,
       edge: document.querySelector('.edge-chrome') !== null,
       surfaceRight: Math.round(surface.getBoundingClientRect().left),
       windowWidth: window.innerWidth,
     };`,
  );

describe('the files dock', () => {
  it('"Hide files" tucks it away, "Show files" brings it back, and the choice survives a restart', async () => {
    const running = await suite.start();
    await waitFor('the get-started stage', () => running.session.findByText('h2', 'Get started'));
    running.answerNextDialog(suite.folder);
    await running.session.click((await running.session.findByText('button', 'Open Folder'))!);
    await waitFor('the folder open', () => running.session.findByText('.workspace-folder-name', 'harbour-notes'));
    const outside = await running.session.execute<string[]>(
      `return performance.getEntriesByType('resource').map((entry) => entry.name)
         .filter((name) => /^https?:/.test(name) && new URL(name).origin !== location.origin);`,
    );
    expect(outside).toEqual([]);

    // The header's mode chip names the desktop mode; its menu offers only that one.
    await running.session.click((await waitFor('the mode chip', () => running.session.findByText('[data-testid="workspace-mode-chip"]', 'Local Desktop')))!);
    expect(await running.session.texts('.workspace-mode-menu [role="menuitemradio"]')).toEqual(['Local Desktop']);
    await running.session.click((await running.session.findByText('.workspace-mode-menu [role="menuitemradio"]', 'Local Desktop'))!);
    await waitFor('the mode menu closed', async () => (await running.session.findAll('.workspace-mode-menu')).length === 0);

    await running.session.click((await running.session.findByText('button', 'Hide files'))!);
    // The dock slides out of the window; its place is read once the slide is over.
    const tucked = await waitFor('the dock tucked away', async () => {
      const state = await dockState(running);
      return state.collapsed === 'true' && state.surfaceRight >= state.windowWidth ? state : null;
    });
    expect(tucked.edge).toBe(true);
    expect(tucked.surfaceRight).toBeGreaterThanOrEqual(tucked.windowWidth);
    // The edge chrome names the folder, shortened to 17 characters.
    expect(await running.session.findByText('.edge-name', 'harbour-notes')).not.toBeNull();
    await running.screenshot('04-files-tucked-away');

    suite.app = null;
    await running.stop();
    const again = await suite.start();
    await waitFor('the edge chrome after the restart', () => again.session.findByText('button', 'Show files'));
    expect((await dockState(again)).collapsed).toBe('true');
    await again.session.click((await again.session.findByText('button', 'Show files'))!);
    await waitFor('the dock back', async () => (await dockState(again)).collapsed === 'false' && !(await dockState(again)).edge);
    await again.screenshot('05-files-back');
  });
});
