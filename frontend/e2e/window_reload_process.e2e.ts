// A reload of the window's page starts it in a new web process, so what the old documents held goes
// with the old process: against a scripted model on 127.0.0.1, each location.reload() leaves one web
// process below the app, a new one, the old one ended; the chat comes back with its finished turn and
// an empty composer, a turn running at the reload goes on streaming on the reloaded page and seals
// once, the page's session storage is kept, and the same WebDriver session drives the window throughout.
import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';

import type { RunningApp } from './harness/app';
import { connectEndpoint, feedText, openFolder, send, waitForSettledReply } from './harness/chatSteps';
import { textReply } from './harness/scriptedProvider';
import { chatSuite } from './harness/suite';
import { waitFor } from './harness/webdriver';

const MODEL = 'scripted-coder';
const QUESTION = 'What does the bakery sell?';
const REPLY = 'The bakery sells rye bread and plum cake.';

const js = <T>(app: RunningApp, script: string, ...args: unknown[]) => app.session.execute<T>(script, ...args);

/** Whether the process is alive (not gone, not a zombie). */
function alive(pid: number): boolean {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2)[0] !== 'Z';
  } catch {
    return false;
  }
}

/** The live web processes below the driver: WebKit's WebKitWebProcess programs (the network process runs another). */
function webProcesses(app: RunningApp): number[] {
  return app.processes().filter((pid) => {
    if (!alive(pid)) return false;
    try {
      return readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0')[0].endsWith('/WebKitWebProcess');
    } catch {
      return false;
    }
  });
}

/** The one web process of the window's page, once there is exactly one. */
const pageProcess = (app: RunningApp) =>
  waitFor('one web process for the page', async () => {
    const found = webProcesses(app);
    return found.length === 1 ? found[0] : null;
  }, 30000);

const composerText = (app: RunningApp) =>
  js<string>(app, `const input = document.querySelector('[data-testid=composer-input]'); return input ? (input.value ?? input.textContent ?? '') : '';`);

const stopShown = (app: RunningApp) =>
  js<boolean>(app, `return document.querySelector('[data-testid=composer-send]')?.getAttribute('title') === 'Stop';`);

/** Reloads the page as its own code does and waits for the new document's composer; answers the page's new web process. */
async function reload(app: RunningApp, before: number): Promise<number> {
  // The call that reloads may go unanswered when its document is gone first; the reloaded page is what counts.
  await js(app, 'window.__beforeReload = true; location.reload();').catch(() => undefined);
  await waitFor('the reloaded page', async () => (await js<boolean>(app, 'return window.__beforeReload !== true && document.readyState === "complete";').catch(() => false)) === true, 60000);
  await waitFor('the composer after the reload', () => app.session.find('[data-testid=composer-input]'), 30000);
  await waitFor('the old web process ended', async () => !alive(before), 30000);
  return pageProcess(app);
}

describe('a reload of the window', () => {
  const suite = chatSuite('bakery', { 'README.md': '# Bakery\n', 'src/menu.ts': 'export const menu = ["rye"];\n' }, [MODEL]);

  it('starts the page in a new web process each time and brings the chat back', { timeout: 240000 }, async () => {
    const app = await suite.start();
    const { provider } = suite;
    await openFolder(app, suite.folder, 'bakery');
    await connectEndpoint(app, provider, MODEL);
    provider.enqueue(textReply(REPLY));
    await send(app, QUESTION);
    await waitForSettledReply(app, REPLY, 60000);
    const chat = await waitFor('the desk chat', async () => (await js<string>(app, `return document.querySelector('[data-testid=desk-chat]')?.getAttribute('data-chat-id') ?? '';`)) || null);
    await app.screenshot('reload-process-01-before');

    // The page's session storage lasts across a reload, as in one browser tab.
    await js(app, `sessionStorage.setItem('bakery.kept', 'rye \u2028 "quoted" </script>');`);
    const stored = await js<Record<string, string>>(app, 'return Object.fromEntries(Object.entries(sessionStorage));');
    const seen = [await pageProcess(app)];
    for (let reloads = 1; reloads <= 3; reloads += 1) {
      const next = await reload(app, seen[seen.length - 1]);
      expect(seen).not.toContain(next);
      seen.push(next);
      expect(webProcesses(app)).toEqual([next]);
      await waitFor('the finished turn in the transcript', async () => {
        const feed = await feedText(app);
        return feed.includes(QUESTION) && feed.includes(REPLY);
      }, 30000);
      expect(await js<string>(app, `return document.querySelector('[data-testid=desk-chat]')?.getAttribute('data-chat-id') ?? '';`)).toBe(chat);
      expect(await composerText(app)).toBe('');
      expect(await js<Record<string, string>>(app, 'return Object.fromEntries(Object.entries(sessionStorage));')).toEqual(stored);
      expect(await stopShown(app)).toBe(false);
      await app.screenshot(`reload-process-0${reloads + 1}-after-reload-${reloads}`);
    }
    // The window was never given up as a crashed page.
    expect(app.log()).not.toContain("its page's web process crashed");
  });

});

describe('a reload of the window while a turn runs', () => {
  const suite = chatSuite('oven', { 'README.md': '# Oven\n' }, [MODEL]);

  it('keeps the turn streaming into the page of the new process, sealed once', { timeout: 240000 }, async () => {
    const app = await suite.start();
    const { provider } = suite;
    await openFolder(app, suite.folder, 'oven');
    await connectEndpoint(app, provider, MODEL);
    provider.enqueue(textReply(REPLY));
    await send(app, QUESTION);
    await waitForSettledReply(app, REPLY, 60000);
    provider.enqueue([
      { text: 'Sourdough rises ' },
      { text: 'overnight.' },
      { gate: 'after-reload' },
      { text: ' Rye needs ' },
      { text: 'less kneading.' },
      { finish: 'stop' },
      { usage: { prompt_tokens: 900, completion_tokens: 40, total_tokens: 940 } },
    ]);
    await send(app, 'How is the bread made?');
    await waitFor('the first text', async () => (await feedText(app)).includes('Sourdough rises overnight.'), 30000);
    const before = await pageProcess(app);

    const after = await reload(app, before);
    expect(after).not.toBe(before);
    await waitFor('the reply so far after the reload', async () => (await feedText(app)).includes('Sourdough rises overnight.'), 30000);
    await waitFor('the Stop control after the reload', () => stopShown(app), 30000);
    await app.screenshot('reload-process-05-running-after-reload');

    provider.release('after-reload');
    await waitForSettledReply(app, 'Sourdough rises overnight. Rye needs less kneading.', 60000);
    const feed = await feedText(app);
    expect(feed.split('Sourdough rises').length - 1).toBe(1);
    expect(feed.split('less kneading.').length - 1).toBe(1);
    expect(feed).toContain(REPLY);
    await waitFor('the Stop control gone', async () => !(await stopShown(app)), 30000);
    expect(webProcesses(app)).toEqual([after]);
    await app.screenshot('reload-process-06-sealed');
  });
});
