// The start of the real application: the start view's first paint, opening a
// folder through the folder dialog, the app shell with the folder's name, the
// window back on that folder after a restart, and the start view still listing
// it when it has gone.
import { readFileSync, renameSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { beforeAll, describe, expect, it } from 'vitest';

import { artefactsDir, type RunningApp } from './harness/app';
import { appSuite, ATLAS_FILES } from './harness/suite';
import { waitFor } from './harness/webdriver';

const frontendDir = resolve(new URL('.', import.meta.url).pathname, '..');

/** The module script a built page names (its first module). */
const firstModuleOf = (page: string) => /<script type="module"[^>]* src="\.\/([^"]+)"/.exec(page)?.[1] ?? '';

// A 1 x 1 PNG.
const PIXEL_PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==',
  'base64',
);

const suite = appSuite('atlas', ATLAS_FILES, { removeHome: true });

/** Gives the suite's folder an image, and its home one outside the folder. */
function addPixels(home: string, folder: string): void {
  writeFileSync(join(folder, 'pixel.png'), PIXEL_PNG);
  writeFileSync(join(home, 'outside.png'), PIXEL_PNG);
}

beforeAll(() => addPixels(suite.home.root, suite.folder));

const folderButtonText = (running: RunningApp) =>
  running.session.execute<string>(`return document.querySelector('[data-testid=workspace-folder-button]')?.textContent ?? '';`);

/** Loads an image in the page and tells whether it loaded. */
const imageLoads = (running: RunningApp, path: string) =>
  running.session.executeAsync<boolean>(
    `const done = arguments[arguments.length - 1];
     const image = new Image();
     image.onload = () => done(true);
     image.onerror = () => done(false);
     image.src = window.__QUORVEX__.core.convertFileSrc(arguments[0]);`,
    path,
  );

describe('the start view', () => {
  it('paints "Get started", opens a folder through the dialog and shows the app shell', async () => {
    const launched = Date.now();
    const running = await suite.start();
    await waitFor('the get-started stage', () => running.session.findByText('h2', 'Get started'));
    const seen = Date.now();

    // Page times are milliseconds from the start of the page's navigation, which the window
    // begins as soon as it is built.
    const timing = await waitFor('the start view painted', () =>
      running.session.execute<{ domContentLoaded: number; startViewMounted: number; startViewPainted: number } | null>(
        `const mark = (name) => performance.getEntriesByName(name)[0];
         const painted = mark('quorvex:start-view-painted');
         if (!painted) return null;
         const navigation = performance.getEntriesByType('navigation')[0];
         return {
           domContentLoaded: navigation ? Math.round(navigation.domContentLoadedEventEnd) : -1,
           startViewMounted: Math.round(mark('quorvex:start-view').startTime),
           startViewPainted: Math.round(painted.startTime),
         };`,
      ),
    );
    writeFileSync(
      join(artefactsDir, 'first-paint.json'),
      `${JSON.stringify({ ...timing, launchToStartViewSeenMs: seen - launched }, null, 2)}\n`,
    );
    await running.screenshot('01-start-view');

    // The window shows its own build of the page, whose first module is the window's entry: not the browser
    // edition's, which draws a start view of its own and asks for its shell after it.
    const windowModule = firstModuleOf(readFileSync(join(frontendDir, 'dist-window', 'index.html'), 'utf8'));
    const browserModule = firstModuleOf(readFileSync(join(frontendDir, 'dist', 'index.html'), 'utf8'));
    expect(windowModule).toMatch(/^assets\/index-.+\.js$/);
    expect(windowModule).not.toBe(browserModule);
    const scripts = await running.session.execute<string[]>(
      `return [...document.querySelectorAll('script[type=module]')].map((script) => script.getAttribute('src'));`,
    );
    expect(scripts).toEqual([`./${windowModule}`]);

    // The faces the start view draws with are the page's own, made from their files' bytes before
    // the first style (loaded whether or not text has used them yet), and no style sheet declares them.
    const faces = await running.session.execute<{ loaded: string[]; declared: string[] }>(
      `return {
         loaded: [...document.fonts]
           .filter((face) => /^U\\+0-FF,/i.test(face.unicodeRange) && face.status === 'loaded')
           .map((face) => face.family + ' ' + face.weight),
         declared: [...document.styleSheets]
           .flatMap((sheet) => [...sheet.cssRules])
           .filter((rule) => rule instanceof CSSFontFaceRule)
           .map((rule) => rule.style.getPropertyValue('font-family').replace(/['"]/g, '') + ' ' + rule.style.getPropertyValue('font-weight')),
       };`,
    );
    const startFaces = ['Geist 400', 'Geist 600', 'Geist 700', 'Geist Mono 400'];
    expect(faces.loaded).toEqual(expect.arrayContaining(startFaces));
    for (const face of startFaces) expect(faces.declared).not.toContain(face);
    expect(faces.declared).toContain('Geist 500');

    expect(await folderButtonText(running)).toBe('Open Workspace');
    running.answerNextDialog(suite.folder);
    const open = await running.session.findByText('button', 'Open Folder');
    expect(open).not.toBeNull();
    await running.session.click(open!);

    await waitFor('the folder name in the header', async () => (await folderButtonText(running)) === 'atlasChange');
    const entries = await waitFor('the top-level rows of the file tree', async () => {
      const names = await running.session.texts('[role=treeitem][aria-level="1"] .tree-row-name');
      return names.length > 0 ? names : null;
    });
    expect(entries).toEqual(['src', 'pixel.png', 'README.md']);
    expect(await running.session.findByText('h2', 'Get started')).toBeNull();
    await running.screenshot('02-app-shell');
  });

  it('is back on the folder after a restart', async () => {
    const running = await suite.start();
    await waitFor('the folder name in the header', async () => (await folderButtonText(running)) === 'atlasChange', 30000);
    await waitFor('the tree', async () => (await running.session.texts('[role=treeitem][aria-level="1"] .tree-row-name')).includes('README.md'));
    await running.screenshot('03-back-after-restart');
  });

  it('shows the start view after a restart when the folder has gone, still listing it, and opens it once it is back', async () => {
    const moved = `${suite.folder}-moved`;
    renameSync(suite.folder, moved);
    const running = await suite.start();
    const row = await waitFor('the missing recent workspace', () => running.session.findByText('.recent-name', 'atlas'), 30000);
    expect(await folderButtonText(running)).toBe('Open Workspace');
    // Marked missing; a click says so at once instead of starting to index a folder that is not there.
    expect(await running.session.texts('.recent-row[data-missing=true] .recent-missing')).toEqual(['Missing']);
    await running.session.click(row);
    await waitFor('the missing folder named', async () => (await running.session.texts('[data-testid=recent-problem]')).join('') === `${suite.folder} is no longer there. Open Folder picks another.`);
    expect(await running.session.execute<string>('return document.body.innerText;')).not.toContain('Indexing');
    expect(await folderButtonText(running)).toBe('Open Workspace');
    await running.screenshot('03-recent-missing-after-restart');

    // Back in its place, the recent row opens it again (the list is read anew when the stage shows).
    renameSync(moved, suite.folder);
    await running.session.execute('window.__beforeReload = true; location.reload();');
    await waitFor('the reloaded page', async () => (await running.session.execute<boolean>('return window.__beforeReload !== true;').catch(() => false)) === true, 30000);
    // The reloaded window may find its folder back by itself; else the row, no longer marked, opens it.
    const recentBack = () =>
      waitFor(
        'the recent workspace back',
        async () => ((await folderButtonText(running)) === 'atlasChange' ? 'open' : await running.session.findByText('.recent-row:not([data-missing]) .recent-name', 'atlas')),
        30000,
      );
    // The window may find its folder back while the row is clicked, and the row is then gone: look again.
    for (;;) {
      const back = await recentBack();
      if (back === 'open') break;
      try {
        await running.session.click(back);
        break;
      } catch (error) {
        if (!String(error).includes('stale element reference')) throw error;
      }
    }
    await waitFor('the folder name in the header', async () => (await folderButtonText(running)) === 'atlasChange');
  });
});

describe('the page shell', () => {
  // A home of its own: these start with no folder open, and share one app (the first opens no folder).
  const shell = appSuite('atlas', ATLAS_FILES, { removeHome: true, sharedApp: true });
  beforeAll(() => addPixels(shell.home.root, shell.folder));

  it('refuses an inline script that has no hash in the policy', async () => {
    const running = await shell.start();
    await waitFor('the page', () => running.session.findByText('h2', 'Get started'));
    const outcome = await running.session.executeAsync<{ ran: boolean; violated: string }>(
      `const done = arguments[arguments.length - 1];
       let violated = '';
       document.addEventListener('securitypolicyviolation', (event) => { violated = event.effectiveDirective; });
       const script = document.createElement('script');
       script.textContent = 'window.__quorvexInlineRan = true;';
       document.head.appendChild(script);
       setTimeout(() => done({ ran: window.__quorvexInlineRan === true, violated }), 100);`,
    );
    expect(outcome).toEqual({ ran: false, violated: 'script-src-elem' });
  });

  it('serves local files of the window\'s folders only', async () => {
    const running = await shell.start();
    // Before a folder is open, no file is served.
    await waitFor('the page', () => running.session.findByText('h2', 'Get started'));
    expect(await imageLoads(running, join(shell.folder, 'pixel.png'))).toBe(false);

    running.answerNextDialog(shell.folder);
    await running.session.click((await running.session.findByText('button', 'Open Folder'))!);
    await waitFor('the folder name in the header', async () => (await folderButtonText(running)) === 'atlasChange');
    expect(await imageLoads(running, join(shell.folder, 'pixel.png'))).toBe(true);
    expect(await imageLoads(running, join(shell.home.root, 'outside.png'))).toBe(false);
    expect(await imageLoads(running, `${shell.folder}/../../outside.png`)).toBe(false);
  });
});
