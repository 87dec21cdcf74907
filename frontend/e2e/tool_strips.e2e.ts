// What a turn's tool strips show of the tools' real results, in one start of the real app against
// the scripted provider on 127.0.0.1: a search's details list the files it found with their line
// counts as the search tool gives them, and the agent browser's strip names each step it took
// (open, type, click, screenshot) on a page served on 127.0.0.1 in a real headless chromium, with
// the screenshot it took shown in the chat.
import { readdirSync, rmSync } from 'node:fs';
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { join } from 'node:path';

import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { startApp, appBinary, type RunningApp } from './harness/app';
import { connectEndpoint, feedText, folderBack, openFolder, openOrFindFolder, send, waitForSettledReply } from './harness/chatSteps';
import { textReply, toolCallsReply } from './harness/scriptedProvider';
import { chatSuite } from './harness/suite';
import { waitFor } from './harness/webdriver';

const suite = chatSuite(
  'tides',
  {
    'README.md': '# Tides\n',
    'src/harbor/tideTable.ts': 'export const tideTable = [1, 2, 3];\nexport function tideTableLength() {\n  return tideTable.length;\n}\n',
    'src/harbor/tideClock.ts': 'import { tideTable } from "./tideTable";\nexport const tideClock = tideTable[0];\n',
    'src/other/notes.md': 'Nothing here.\n',
  },
  ['scripted-coder'],
);

const SHOP = `<!DOCTYPE html><html><head><title>Fixture shop</title></head><body>
<h1>Fixture shop</h1>
<label for="item">Item name</label> <input id="item" type="text">
<button id="add" onclick="document.getElementById('status').textContent = 'Added: ' + document.getElementById('item').value">Add to basket</button>
<p id="status">Basket empty</p></body></html>`;

let pages: Server;
let shopUrl = '';
beforeAll(async () => {
  pages = createServer((request, response) => {
    response.writeHead(request.url === '/shop' ? 200 : 404, { 'content-type': 'text/html; charset=utf-8' });
    response.end(request.url === '/shop' ? SHOP : 'not here');
  });
  await new Promise<void>((resolve) => pages.listen(0, '127.0.0.1', resolve));
  shopUrl = `http://127.0.0.1:${(pages.address() as AddressInfo).port}/shop`;
});
afterAll(() => new Promise<void>((resolve) => pages.close(() => resolve())));

const js = <T>(app: RunningApp, script: string, ...args: unknown[]) => app.session.execute<T>(script, ...args);

let browserTurns = 0;

/**
 * The agent browser's turn: open the shop, type, click, take a screenshot; each step picks its element
 * from the live browser section of the request it answers. Gives the turn's closing reply, its own in the chat.
 */
async function browserSteps(app: RunningApp): Promise<string> {
  browserTurns += 1;
  const closing = `The pen is in the basket (turn ${browserTurns}).`;
  const { provider } = suite;
  const answered = (body: Record<string, any>, id: string) => (body.messages ?? []).some((m: any) => m.role === 'tool' && m.tool_call_id === id);
  const refOf = (body: Record<string, any>, label: string) => JSON.stringify(body).match(new RegExp(`\\[(e\\d+)\\][^\\[]*${label}`))?.[1] ?? 'e0';
  provider.setChooser((request) => {
    if (!request.turn || !JSON.stringify(request.body).includes('fixture shop')) return undefined;
    const body = request.body;
    const reply = (calls: Parameters<typeof toolCallsReply>[0]) => ({ role: 'browser', answer: toolCallsReply(calls) });
    if (!answered(body, 'call_open')) return reply([{ id: 'call_open', name: 'browser_inspect_page', args: { url: shopUrl } }]);
    if (!answered(body, 'call_type')) return reply([{ id: 'call_type', name: 'browser_interact', args: { action: 'type', target: refOf(body, 'Item name'), text: 'blue pen' } }]);
    if (!answered(body, 'call_click')) return reply([{ id: 'call_click', name: 'browser_interact', args: { action: 'click', target: refOf(body, 'Add to basket') } }]);
    if (!answered(body, 'call_shot')) return reply([{ id: 'call_shot', name: 'browser_view', args: { action: 'screenshot' } }]);
    return { role: 'browser', answer: textReply(closing) };
  });
  await send(app, 'Put a blue pen in the fixture shop\'s basket.');
  await waitForSettledReply(app, closing, 120000);
  return closing;
}

/** Every strip's text, its details opened first. */
async function stripTexts(app: RunningApp): Promise<string[]> {
  await js(app, `for (const b of document.querySelectorAll('[data-testid=tool-strip] .tool-summary')) if (b.getAttribute('aria-expanded') === 'false') b.click();`);
  return js<string[]>(app, `return [...document.querySelectorAll('[data-testid=tool-strip]')].map((strip) => strip.innerText);`);
}

/** The strips once two looks in a row agree. */
async function settledStrips(app: RunningApp, step: string): Promise<string[]> {
  let last = '';
  return waitFor(`the tool strips ${step}`, async () => {
    const texts = await stripTexts(app);
    const now = JSON.stringify(texts);
    const same = now === last && texts.length > 0;
    last = now;
    return same ? texts : null;
  }, 30000);
}

/** The screenshots shown, each as its image's address once it has loaded. */
const pictures = (app: RunningApp) =>
  js<string[]>(app, `return [...document.querySelectorAll('.tool-screenshot img')].filter((img) => img.complete && img.naturalWidth > 0).map((img) => img.src);`);

/** The last strip's summary, opening its details when they are closed. */
async function openLastStrip(app: RunningApp): Promise<string> {
  const summary = await waitFor('the last strip', () => js<string | null>(app, `const b = [...document.querySelectorAll('[data-testid=tool-strip] .tool-summary')].at(-1); return b ? b.textContent : null;`));
  await js(app, `const b = [...document.querySelectorAll('[data-testid=tool-strip] .tool-summary')].at(-1); if (b.getAttribute('aria-expanded') !== 'true') b.click();`);
  return summary;
}

describe('tool strips show what the tools found and did', () => {
  it('shows a search\'s found files and the agent browser\'s steps with its screenshot', { timeout: 240000 }, async () => {
    const { provider } = suite;
    const app = (suite.app = await startApp(suite.home, appBinary, { QUORVEX_AGENT_BROWSER_HEADLESS: '1' }));
    await openFolder(app, suite.folder, 'tides');
    await connectEndpoint(app, provider, 'scripted-coder');

    // A search over the folder: its details show what the tool found, file by file with line counts.
    provider.enqueue(toolCallsReply([{ id: 'call_find', name: 'workspace_query', args: { query: 'tideTable' } }], 'Looking for the tide table.'));
    provider.enqueue(textReply('The tide table lives in the harbor.'));
    await send(app, 'Where is the tide table?');
    await waitForSettledReply(app, 'The tide table lives in the harbor.');
    // What the model was given: the files found, with their line counts.
    const toolMessage = provider.requests.map((request) => JSON.stringify(request.body).match(/━━━ BEST MATCHES ━━━[^"]*/)?.[0] ?? '').find(Boolean) ?? '';
    expect(toolMessage).toContain('tideTable.ts (Lines: 4)');
    await openLastStrip(app);
    const matches = await waitFor('the search matches', async () => {
      const shown = await app.session.texts('[data-testid=search-matches]');
      return shown.length ? shown.at(-1)! : null;
    }, 10000);
    expect(matches).toContain('src/harbor/tideTable.ts (Lines: 4)');
    expect(matches).toContain('src/harbor/tideClock.ts (Lines: 2)');
    expect(matches).not.toContain('notes.md');
    await app.screenshot('tool-strips-01-search-matches');

    // The agent browser: open the shop, type, click, take a screenshot.
    await browserSteps(app);

    const strips = await js<string[]>(app, `return [...document.querySelectorAll('[data-testid=tool-strip] .tool-summary-text')].map((s) => s.textContent);`);
    const browserStrips = strips.slice(1).join(' | ');
    for (const step of ['127.0.0.1', 'Typed', 'Clicked', 'Snapshot']) expect(browserStrips).toContain(step);
    expect(strips.slice(1).every((summary) => summary !== 'Agent Browser')).toBe(true);

    const picture = await waitFor('the screenshot shown', () =>
      js<{ width: number; height: number; src: string } | null>(
        app,
        `const img = [...document.querySelectorAll('.tool-screenshot img')].at(-1);
         return img && img.complete && img.naturalWidth > 0 ? { width: img.naturalWidth, height: img.naturalHeight, src: img.src.slice(0, 32) } : null;`,
      ), 20000).catch(async (error) => {
      console.log('SHOTS', await js<string>(app, `return [...document.querySelectorAll('.tool-screenshot img')].map((i) => i.src.slice(0, 80) + ' ' + i.naturalWidth).join('\\n') || 'none';`));
      throw error;
    });
    expect(picture.width).toBeGreaterThan(0);
    expect(picture.height).toBeGreaterThan(0);
    await app.screenshot('tool-strips-02-browser-steps-and-screenshot');
  });

  // The browser's steps read the same after a reload and after a restart as they did live: each step its own
  // strip with its words, and the screenshot's preview with its caption and when it deletes (the same picture).
  // Once the capture is gone (the janitor sweeps it with its preview after 48 hours) the steps stay and the
  // picture goes.
  it('shows the agent browser\'s steps and its screenshot the same after a reload and a restart', { timeout: 240000 }, async () => {
    const { provider } = suite;
    const headless = { QUORVEX_AGENT_BROWSER_HEADLESS: '1' };
    let app = (suite.app = await startApp(suite.home, appBinary, headless));
    await openOrFindFolder(app, suite.folder, 'tides');
    if (!(await app.session.find('[data-testid=composer-input]').catch(() => null))) await connectEndpoint(app, provider, 'scripted-coder');
    const shotsBefore = (await pictures(app)).length;
    const closing = await browserSteps(app);
    await waitFor('the screenshot shown', async () => (await pictures(app)).length > shotsBefore, 20000);
    const live = await settledStrips(app, 'live');
    const livePictures = await pictures(app);
    // This turn's four steps, each in a strip of its own, the last with its screenshot.
    const steps = live.slice(-4).map((strip) => strip.split('\n').find((line) => line.startsWith('Agent Browser')));
    expect(steps).toEqual(['Agent Browser: 127.0.0.1', 'Agent Browser: Typed', 'Agent Browser: Clicked e2', 'Agent Browser: Snapshot']);
    expect(live.at(-1)).toContain('Screenshot auto deletes in 48 hours\n\nFixture shop');
    expect(livePictures.at(-1)).toMatch(/^data:image\/jpeg;base64,/);

    await js(app, 'window.__beforeReload = true; location.reload();');
    await waitFor('the reloaded page', async () => (await js<boolean>(app, 'return window.__beforeReload !== true;').catch(() => false)) === true, 30000);
    await waitFor('the chat back', async () => (await feedText(app)).includes(closing), 30000);
    await waitFor('the screenshots back', async () => (await pictures(app)).length === livePictures.length, 20000);
    expect(await settledStrips(app, 'after the reload')).toEqual(live);
    expect(await pictures(app)).toEqual(livePictures);
    await app.screenshot('tool-strips-03-after-reload');

    await app.stop();
    app = suite.app = await startApp(suite.home, appBinary, headless);
    await folderBack(app, 'tides');
    await waitFor('the chat after the restart', async () => (await feedText(app)).includes(closing), 30000);
    await waitFor('the screenshots after the restart', async () => (await pictures(app)).length === livePictures.length, 20000);
    expect(await settledStrips(app, 'after the restart')).toEqual(live);
    expect(await pictures(app)).toEqual(livePictures);
    await app.screenshot('tool-strips-04-after-restart');

    // The captures swept, as the janitor does once they are 48 hours old.
    const captures = join(suite.home.env.XDG_DATA_HOME, 'dev.quorvex.desktop', 'browser-captures');
    for (const name of readdirSync(captures)) rmSync(join(captures, name));
    await js(app, 'window.__beforeReload = true; location.reload();');
    await waitFor('the reloaded page', async () => (await js<boolean>(app, 'return window.__beforeReload !== true;').catch(() => false)) === true, 30000);
    await waitFor('the chat back', async () => (await feedText(app)).includes(closing), 30000);
    const swept = await settledStrips(app, 'once the captures are swept');
    expect(swept).toEqual(live.map((strip) => strip.replace(/Screenshot auto deletes in 48 hours\n\n[^\n]*\n/g, '')));
    expect(swept.at(-1)).toContain('Agent Browser: Snapshot');
    expect(await pictures(app)).toEqual([]);
    await app.screenshot('tool-strips-05-captures-swept');
  });
});
