// The steps of opening a room whose code comes in a file of its own, in the window or a browser page: the
// page's script files are read from its resource timings, before and after the room is opened.
import { expect } from 'vitest';

import type { RunningApp } from './app';
import { waitFor } from './webdriver';

/** A window the steps drive: the desktop app or a browser page. */
type DrivenWindow = Pick<RunningApp, 'session'>;

export const js = <T>(app: DrivenWindow, script: string) => app.session.execute<T>(script);

/** The script files the page has fetched so far, by name. */
export const scriptsFetched = (app: DrivenWindow) =>
  js<string[]>(
    app,
    `return performance.getEntriesByType('resource')
       .map((entry) => new URL(entry.name).pathname)
       .filter((path) => /^\\/assets\\/[^/]+\\.js$/.test(path))
       .map((path) => path.slice('/assets/'.length));`,
  );

export const notLoaded = (app: DrivenWindow) => js<number>(app, `return document.querySelectorAll('[data-testid=part-not-loaded]').length;`);

/** Opens a room and waits for it: its file is fetched then, not before. */
export async function opensFromItsOwnFile(app: DrivenWindow, name: string, open: () => Promise<void>, shown: string) {
  const before = await scriptsFetched(app);
  await open();
  await waitFor(`the ${name}`, async () => (await app.session.findAll(shown)).length > 0, 20000);
  const fetched = (await scriptsFetched(app)).filter((file) => !before.includes(file));
  expect(fetched.length, `the ${name} came in a file of its own`).toBeGreaterThan(0);
}

export async function extensionsOpen(app: DrivenWindow) {
  await opensFromItsOwnFile(app, 'Extensions sheet', async () => app.session.click(await app.session.find('button[aria-label="MCP servers"]')), '.extensions-sheet');
  await app.session.click(await app.session.find('button[aria-label="Close Extensions"]'));
  await waitFor('the sheet closed', async () => (await app.session.findAll('.extensions-sheet')).length === 0);
}

export async function whiteboardOpens(app: DrivenWindow) {
  const scenes = { status: 'done', sceneScript: { actions: [{ kind: 'svgContainer', svg: '<svg viewBox="0 0 4 3"></svg>' }, { kind: 'sceneCaption', text: 'Roots' }] } };
  await opensFromItsOwnFile(
    app,
    'whiteboard',
    async () => {
      await js(app, `window.dispatchEvent(new CustomEvent('vantor:explain-with-whiteboard', { detail: ${JSON.stringify(scenes)} }));`);
    },
    '.whiteboard-panel',
  );
  expect(await app.session.texts('.whiteboard-caption')).toEqual(['Roots']);
  await app.session.click(await app.session.find('button[aria-label="Close whiteboard panel"]'));
  await waitFor('the whiteboard closed', async () => (await app.session.findAll('.whiteboard-panel')).length === 0);
}
