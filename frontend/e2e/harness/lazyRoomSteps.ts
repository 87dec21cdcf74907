// The steps of opening a room whose code comes in a file of its own, in the window or a browser page, and
// of reading which script files the page asked for meanwhile.
import type { RunningApp } from './app';
import { waitFor } from './webdriver';

/** A window the steps drive: the desktop app or a browser page. */
type DrivenWindow = Pick<RunningApp, 'session'>;

export const js = <T>(app: DrivenWindow, script: string) => app.session.execute<T>(script);

/**
 * The script files the page has asked for so far, by name: those its resource timings list (a browser page)
 * and those the bundle's loader linked into the document before it imported them (the window's custom
 * scheme is not in WebKit's resource timings).
 */
export const scriptsFetched = (app: DrivenWindow) =>
  js<string[]>(
    app,
    `const fetched = performance.getEntriesByType('resource').map((entry) => entry.name);
     const linked = [...document.querySelectorAll('link[rel=modulepreload], link[rel=preload][as=script]')].map((link) => link.href);
     const names = [...fetched, ...linked]
       .map((address) => new URL(address).pathname)
       .filter((path) => /^\\/assets\\/[^/]+\\.js$/.test(path))
       .map((path) => path.slice('/assets/'.length));
     return [...new Set(names)];`,
  );

export const notLoaded = (app: DrivenWindow) => js<number>(app, `return document.querySelectorAll('[data-testid=part-not-loaded]').length;`);

/** Opens a room and waits for it; the script files the page asked for meanwhile, by name. */
export async function opensFromItsOwnFile(app: DrivenWindow, name: string, open: () => Promise<void>, shown: string): Promise<string[]> {
  const before = await scriptsFetched(app);
  await open();
  await waitFor(`the ${name}`, async () => (await app.session.findAll(shown)).length > 0, 20000);
  return (await scriptsFetched(app)).filter((file) => !before.includes(file));
}

export async function extensionsOpen(app: DrivenWindow): Promise<string[]> {
  const fetched = await opensFromItsOwnFile(app, 'Extensions sheet', async () => app.session.click(await app.session.find('button[aria-label="MCP servers"]')), '.extensions-sheet');
  await app.session.click(await app.session.find('button[aria-label="Close Extensions"]'));
  await waitFor('the sheet closed', async () => (await app.session.findAll('.extensions-sheet')).length === 0);
  return fetched;
}

export async function whiteboardOpens(app: DrivenWindow): Promise<string[]> {
  const scenes = { status: 'done', sceneScript: { actions: [{ kind: 'svgContainer', svg: '<svg viewBox="0 0 4 3"></svg>' }, { kind: 'sceneCaption', text: 'Roots' }] } };
  const fetched = await opensFromItsOwnFile(
    app,
    'whiteboard',
    async () => {
      await js(app, `window.dispatchEvent(new CustomEvent('vantor:explain-with-whiteboard', { detail: ${JSON.stringify(scenes)} }));`);
    },
    '.whiteboard-panel',
  );
  await waitFor('the scene caption', async () => (await app.session.texts('.whiteboard-caption')).join() === 'Roots');
  await app.session.click(await app.session.find('button[aria-label="Close whiteboard panel"]'));
  await waitFor('the whiteboard closed', async () => (await app.session.findAll('.whiteboard-panel')).length === 0);
  return fetched;
}
