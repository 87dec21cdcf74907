// Two tabs of the browser edition on one folder share its working copy, end
// to end in headless chromium on the page scripts/serve-web serves: a second
// tab that opens the folder, and that tab reloaded and opening it again,
// rewrite nothing of a copy that is current while the first tab reads it all
// the time, and a file the first tab changed in the copy (its change record
// not written yet, as an agent's edit in flight) keeps that change.
import { describe, expect, it } from 'vitest';

import { startChromium } from './harness/chromium';
import { waitFor } from './harness/webdriver';
import { grantedFolders, keepBrowserEditionSuite, openPageTab } from './browser_edition_steps';

const suite = keepBrowserEditionSuite('copy-tabs');

const FILES: Record<string, string> = { 'README.md': '# Tabs\n', 'src/main.ts': 'let a = 1;\n' };
for (let index = 0; index < 60; index += 1) FILES[`lib/part${index}.ts`] = `export const part${index} = ${index};\n`.repeat(40);

/** The page script that finds the folder's working copy (the one directory of the private storage named for it). */
const COPY = `async () => {
  const root = await navigator.storage.getDirectory();
  for await (const [name, handle] of root.entries()) if (handle.kind === 'directory' && name.startsWith('vantor-proj-')) return handle;
  throw new Error('no working copy');
}`;

/** Every file of the copy outside its brain folder, path → [size, lastModified, text], from the tab shown now. */
const copyFiles = () =>
  suite.browser!.session.executeAsync<Record<string, [number, number, string]>>(
    `const done = arguments[0];
     (async () => {
       const out = {};
       const walk = async (dir, path) => {
         for await (const [name, handle] of dir.entries()) {
           const at = path ? path + '/' + name : name;
           if (at === '.WorkspaceBrain') continue;
           if (handle.kind === 'directory') await walk(handle, at);
           else { const file = await handle.getFile(); out[at] = [file.size, file.lastModified, await file.text()]; }
         }
       };
       await walk(await (${COPY})(), '');
       return out;
     })().then(done, (e) => done({ error: [0, 0, String(e)] }));`,
  );

/** Writes a file of the copy from the tab shown now, as the tab's agent does before its change record is written. */
const writeInCopy = (path: string, text: string) =>
  suite.browser!.session.executeAsync<string>(
    `const [path, text, done] = arguments;
     (async () => {
       let dir = await (${COPY})();
       const parts = path.split('/');
       for (const part of parts.slice(0, -1)) dir = await dir.getDirectoryHandle(part);
       const writable = await (await dir.getFileHandle(parts.at(-1))).createWritable();
       await writable.write(text);
       await writable.close();
     })().then(() => done(''), (e) => done(String(e)));`,
    path,
    text,
  );

/** From the tab shown now: reads every file of the copy over and over, noting each it found missing or cut short. */
const startReading = (expected: Record<string, number>) =>
  suite.browser!.session.execute(
    `const expected = arguments[0];
     window.__misses = [];
     window.__reads = 0;
     window.__reading = true;
     (async () => {
       const copy = await (${COPY})();
       while (window.__reading) {
         for (const [path, size] of Object.entries(expected)) {
           try {
             let dir = copy;
             const parts = path.split('/');
             for (const part of parts.slice(0, -1)) dir = await dir.getDirectoryHandle(part);
             const file = await (await dir.getFileHandle(parts.at(-1))).getFile();
             if (file.size !== size) window.__misses.push(path + ' held ' + file.size + ' bytes');
           } catch (error) {
             window.__misses.push(path + ': ' + error.name);
           }
         }
         window.__reads += 1;
       }
     })();`,
    expected,
  );

const stopReading = async () => {
  const seen = await suite.browser!.session.execute<{ misses: string[]; reads: number }>('window.__reading = false; return { misses: window.__misses, reads: window.__reads };');
  return seen;
};

describe('two tabs on one folder share its working copy', () => {
  it('a second tab opening the folder, or reloaded and opening it again, rewrites nothing of the copy the first tab reads and changed', { timeout: 240000 }, async () => {
    const browser = (suite.browser = await startChromium('desktop'));
    await browser.session.navigate(`${suite.server.origin}/`);
    const folders = grantedFolders(browser);
    await folders.make('copytabs/proj', FILES);
    const tabA = await browser.session.windowHandle();
    await folders.open('copytabs/proj');
    await folders.treeRow('/lib');

    // The first tab's agent has just written a file of the copy; its change record is not written yet.
    expect(await writeInCopy('src/main.ts', 'let a = 2; // changed in the first tab\n')).toBe('');
    const before = await copyFiles();
    expect(Object.keys(before).sort()).toEqual(Object.keys(FILES).sort());
    const sizes = Object.fromEntries(Object.entries(before).map(([path, [size]]) => [path, size]));
    await startReading(sizes);

    const tabB = await openPageTab(browser, suite.server.origin);
    await folders.open('copytabs/proj');
    await folders.treeRow('/lib');
    await browser.session.refresh();
    await folders.open('copytabs/proj');
    await folders.treeRow('/lib');
    expect(await folders.text('copytabs/proj', 'src/main.ts')).toBe('let a = 1;\n');

    await browser.session.switchToWindow(tabA);
    await waitFor('the first tab reading the copy', async () => (await browser.session.execute<number>('return window.__reads;')) > 3, 30000);
    const seen = await stopReading();
    expect(seen.misses).toEqual([]);
    const after = await copyFiles();
    expect(after).toEqual(before);
    expect(after['src/main.ts'][2]).toBe('let a = 2; // changed in the first tab\n');
    await browser.session.switchToWindow(tabB);
    expect(await copyFiles()).toEqual(before);
  });
});
