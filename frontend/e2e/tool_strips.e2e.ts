// What a turn's tool strips show of the tools' real results, in one start of the real app against
// the scripted provider on 127.0.0.1: a search's details list the files it found with their line
// counts as the search tool gives them, and the agent browser's strip names each step it took
// (open, type, click, screenshot) on a page served on 127.0.0.1 in a real headless chromium, with
// the screenshot it took shown in the chat.
import { readdirSync, rmSync } from 'node:fs';
import { join } from 'node:path';

import { describe, expect, it } from 'vitest';

import { startApp, appBinary, type RunningApp } from './harness/app';
import { connectEndpoint, feedText, folderBack, openFolder, readyToChat, send, waitForSettledReply } from './harness/chatSteps';
import { textReply, toolCallsReply } from './harness/scriptedProvider';
import { browserSteps, fixtureShop, FOUR_STEPS, pictures, settledStrips, stepFaces } from './agent_browser_steps';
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

const shop = fixtureShop();

const js = <T>(app: RunningApp, script: string, ...args: unknown[]) => app.session.execute<T>(script, ...args);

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
    await browserSteps(app, provider, shop.url());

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
    // The first test of the file left the folder open with its endpoint: a start shows its chat, once drawn.
    await readyToChat(app, provider, suite.folder, 'tides');
    const shotsBefore = (await pictures(app)).length;
    const closing = await browserSteps(app, provider, shop.url());
    await waitFor('the screenshot shown', async () => (await pictures(app)).length > shotsBefore, 20000);
    const live = await settledStrips(app, 'live');
    const livePictures = await pictures(app);
    // This turn's four steps, each in a strip of its own, the last with its screenshot.
    expect(stepFaces(live)).toEqual(FOUR_STEPS);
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
