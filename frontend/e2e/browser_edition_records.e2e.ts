// The browser edition's change record of the agent's new files, end to end in
// headless chromium on the page scripts/serve-web serves: undoing a new file
// in the working copy removes the folders the agent's change made, once
// nothing is left in them, also after a reload, and never a folder the user
// had before.
import { describe, expect, it } from 'vitest';

import { connectEndpoint, lastAssistantText, send, waitForSettledReply } from './harness/chatSteps';
import { startChromium } from './harness/chromium';
import { textReply, toolCallsReply } from './harness/scriptedProvider';
import { waitFor } from './harness/webdriver';
import { grantedFolders, keepBrowserEditionSuite } from './browser_edition_steps';

const suite = keepBrowserEditionSuite('records');

/** The kind of the entry at `path` in the working copy of the folder `name`: "file", "directory" or "" when there is none. */
const copyKind = (name: string, path: string) =>
  suite.browser!.session.executeAsync<string>(
    `const [name, path, done] = arguments;
     (async () => {
       const root = await navigator.storage.getDirectory();
       for await (const [entry, handle] of root.entries()) {
         if (handle.kind !== 'directory' || !entry.startsWith('vantor-' + name + '-')) continue;
         let dir = handle;
         const parts = path.split('/');
         for (const part of parts.slice(0, -1)) dir = await dir.getDirectoryHandle(part);
         for await (const [child, found] of dir.entries()) if (child === parts.at(-1)) return found.kind;
         return '';
       }
       return '';
     })().then(done, () => done(''));`,
    name,
    path,
  );

/** The names in the folder at `path` of the working copy of `name`, sorted. */
const copyNames = (name: string, path: string) =>
  suite.browser!.session.executeAsync<string[] | null>(
    `const [name, path, done] = arguments;
     (async () => {
       const root = await navigator.storage.getDirectory();
       for await (const [entry, handle] of root.entries()) {
         if (handle.kind !== 'directory' || !entry.startsWith('vantor-' + name + '-')) continue;
         let dir = handle;
         for (const part of path.split('/')) dir = await dir.getDirectoryHandle(part);
         const names = [];
         for await (const [child] of dir.entries()) names.push(child);
         return names.sort();
       }
       return null;
     })().then(done, () => done(null));`,
    name,
    path,
  );

/** Makes an empty folder in the granted folder, as the user had it before the agent's turn. */
async function makeGrantedFolder(folder: string, path: string): Promise<void> {
  const error = await suite.browser!.session.executeAsync<string>(
    `const [folder, path, done] = arguments;
     (async () => {
       let dir = await navigator.storage.getDirectory();
       for (const name of folder.split('/')) dir = await dir.getDirectoryHandle(name);
       for (const part of path.split('/')) dir = await dir.getDirectoryHandle(part, { create: true });
     })().then(() => done(''), (e) => done(String(e)));`,
    folder,
    path,
  );
  if (error) throw new Error(`could not make ${path} in ${folder}: ${error}`);
}

const changesChip = () => suite.browser!.session.execute<string>('return document.querySelector("[data-testid=changes-chip]")?.textContent ?? "";');

async function openChangelog() {
  if (await suite.browser!.session.find('.changes-panel').catch(() => null)) return;
  await suite.browser!.session.click(await waitFor('the changes chip', () => suite.browser!.session.find('[data-testid=changes-chip]'), 30000));
  await waitFor('the changelog', () => suite.browser!.session.find('.changes-panel'));
}

async function clickUndo(path: string) {
  await openChangelog();
  await suite.browser!.session.click(await waitFor(`the undo of ${path}`, () => suite.browser!.session.find(`.changes-panel button[title="Undo latest change to ${path}"]`), 30000));
}

describe('the browser edition\'s change record of the agent\'s new files', () => {
  it('undoes a new file with the folders its change made, never a folder the user had, also after a reload', { timeout: 180000 }, async () => {
    const browser = (suite.browser = await startChromium('desktop'));
    await browser.session.navigate(`${suite.server.origin}/`);
    const folders = grantedFolders(browser);
    await folders.make('shelf', { 'index.md': '# Shelf\n' });
    await makeGrantedFolder('shelf', 'drafts');
    await folders.open('shelf');
    await folders.treeRow('/index.md');
    await waitFor('the user\'s folder in the copy', async () => (await copyKind('shelf', 'drafts')) === 'directory', 30000);

    await connectEndpoint(browser, suite.provider, 'scripted-coder');
    suite.provider.enqueue(
      toolCallsReply([
        { id: 'call_idea', name: 'files_create_new', args: { path: 'drafts/ideas/first.md', content: '# First idea\n' } },
        { id: 'call_today', name: 'files_create_new', args: { path: 'notes/daily/today.md', content: '# Today\n' } },
      ]),
    );
    suite.provider.enqueue(textReply('Shelf filled.'));
    await send(browser, 'Fill the shelf');
    await waitFor('the reply, approving each ask', async () => {
      const approve = await suite.browser!.session.findByText('[data-testid=approval-row] button', 'Approve');
      if (approve) {
        await suite.browser!.session.click(approve).catch(() => undefined);
        return false;
      }
      return (await lastAssistantText(suite.browser!)).includes('Shelf filled.');
    }, 60000);
    await waitForSettledReply(browser, 'Shelf filled.', 60000);
    expect(await copyKind('shelf', 'drafts/ideas/first.md')).toBe('file');
    expect(await copyKind('shelf', 'notes/daily/today.md')).toBe('file');
    await waitFor('the new files on the chip', async () => (await changesChip()).startsWith('2 Changed'), 30000);

    // The agent's change made drafts/ideas; drafts was the user's and stays, empty as it was.
    await clickUndo('/drafts/ideas/first.md');
    await waitFor('the idea and its folder gone from the copy', async () => (await copyKind('shelf', 'drafts/ideas')) === '', 15000);
    expect(await copyNames('shelf', 'drafts')).toEqual([]);
    await browser.screenshot('browser-edition-records-01-user-folder-kept');

    // After a reload the record still knows which folders the other note's change made.
    await browser.session.refresh();
    await folders.open('shelf');
    await waitFor('the note on the chip after the reload', async () => (await changesChip()).startsWith('1 Changed'), 30000);
    await clickUndo('/notes/daily/today.md');
    await waitFor('the note\'s folders gone from the copy', async () => (await copyKind('shelf', 'notes')) === '', 15000);
    expect(await copyNames('shelf', 'drafts')).toEqual([]);
    expect(await copyKind('shelf', 'index.md')).toBe('file');
    await waitFor('no changes left', async () => (await changesChip()) === '', 15000);
    await browser.screenshot('browser-edition-records-02-note-folders-gone');
  });
});
