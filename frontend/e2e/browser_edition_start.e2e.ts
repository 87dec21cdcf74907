// The browser edition's start, end to end in headless chromium on the page
// scripts/serve-web serves: the start view (the folder picker and the
// workspace footer) is drawn from the first script while the chat runtime's
// file is still on its way, a folder opens and a message sent meanwhile waits
// for the runtime and then runs as a turn; later turns, a reload and the chat
// brought back work as before. A runtime whose file cannot be had says so over
// the drawn shell, and once the file can be had a later try brings it and a
// message sent meanwhile runs. The page is reached through a small relay of
// the test's own in front of the page server, which holds the runtime's file
// until the test lets it through.
import { createServer, request as httpRequest, type IncomingMessage, type Server, type ServerResponse } from 'node:http';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';

import { connectEndpoint, feedText, send, waitForSettledReply } from './harness/chatSteps';
import { startChromium } from './harness/chromium';
import { textReply } from './harness/scriptedProvider';
import { waitFor } from './harness/webdriver';
import { grantedFolders, keepBrowserEditionSuite } from './browser_edition_steps';

const RUNTIME_FILE = /\/assets\/BrowserChatRuntime-[^/]+\.js$/;
// The shell's module: the providers, stores and shell, asked for by the page's first module at once.
const SHELL_FILE = /\/assets\/browserMain-[^/]+\.js$/;

interface HoldingRelay {
  origin: string;
  /** Paths asked for through the relay, in order. */
  asked: string[];
  /** Whether the held file has been answered. */
  answered(): boolean;
  hold(): void;
  release(): void;
  /** Answers the held file 503 while on, as a server that cannot serve it does. */
  refuse(on: boolean): void;
  stop(): Promise<void>;
}

/** An HTTP relay to `target` that keeps requests whose path matches `held` unanswered while holding. */
async function startHoldingRelay(target: string, held: RegExp): Promise<HoldingRelay> {
  const to = new URL(target);
  let holding = true;
  let refusing = false;
  let answered = false;
  const waiting: (() => void)[] = [];
  const asked: string[] = [];
  const pass = (incoming: IncomingMessage, outgoing: ServerResponse, matched: boolean) => {
    const onward = httpRequest(
      { host: to.hostname, port: to.port, method: incoming.method, path: incoming.url, headers: { ...incoming.headers, host: to.host } },
      (answer) => {
        outgoing.writeHead(answer.statusCode ?? 502, answer.headers);
        answer.pipe(outgoing);
        if (matched) answer.once('end', () => (answered = true));
      },
    );
    onward.once('error', () => outgoing.destroy());
    incoming.pipe(onward);
  };
  const server: Server = createServer((incoming, outgoing) => {
    const path = new URL(incoming.url ?? '/', 'http://relay').pathname;
    asked.push(path);
    const matched = held.test(path);
    if (matched && refusing) outgoing.writeHead(503, { 'content-type': 'text/plain' }).end('not now');
    else if (matched && holding) waiting.push(() => pass(incoming, outgoing, matched));
    else pass(incoming, outgoing, matched);
  });
  await new Promise<void>((ready) => server.listen(0, '127.0.0.1', ready));
  const address = server.address();
  const port = typeof address === 'object' && address ? address.port : 0;
  return {
    origin: `http://127.0.0.1:${port}`,
    asked,
    answered: () => answered,
    hold: () => {
      holding = true;
      answered = false;
    },
    release: () => {
      holding = false;
      for (const go of waiting.splice(0)) go();
    },
    refuse: (on) => {
      refusing = on;
    },
    stop: () =>
      new Promise<void>((done) => {
        server.closeAllConnections();
        server.close(() => done());
      }),
  };
}

let relay: HoldingRelay | null = null;
const suite = keepBrowserEditionSuite('start', () => {
  relay?.refuse(false);
  relay?.release();
});

beforeAll(async () => {
  relay = await startHoldingRelay(suite.server.origin, RUNTIME_FILE);
});

afterEach((context) => {
  if (context.task.result?.state === 'fail') console.log('asked through the relay:', relay?.asked.join('\n'));
});

afterAll(async () => {
  await relay?.stop();
});

const shown = (css: string) =>
  suite.browser!.session.execute<string>(
    `const element = document.querySelector(arguments[0]);
     if (!element) return '';
     const box = element.getBoundingClientRect();
     return box.width > 0 && box.height > 0 && getComputedStyle(element).visibility === 'visible' ? element.innerText : '';`,
    css,
  );

/** The width the header's tool strip publishes for the controls beside it, the strip's own, and whether the tucked-away dock's edge controls keep clear of it. */
const stripRoom = () =>
  suite.browser!.session.execute<{ published: string; strip: string; edgeClear: boolean | null }>(
    `const strip = document.querySelector('.chat-tool-strip');
     const edge = document.querySelector('.edge-chrome');
     return {
       published: document.documentElement.style.getPropertyValue('--workspace-chrome-width'),
       strip: strip ? Math.round(strip.getBoundingClientRect().width) + 'px' : '',
       edgeClear: edge && strip ? edge.getBoundingClientRect().right <= strip.getBoundingClientRect().left : null,
     };`,
  );

const expectStripRoom = async (edge: 'shown' | 'none') => {
  const room = await stripRoom();
  expect(room.strip).not.toBe('');
  expect(room.published).toBe(room.strip);
  expect(room.edgeClear).toBe(edge === 'shown' ? true : null);
};

/**
 * The start weights' faces in the page's font set, in its order: for each, its subset (by the first
 * range of its unicode range) and whether it is loaded.
 */
const startFaces = () =>
  suite.browser!.session.execute<string[]>(
    `const start = ['Geist 400', 'Geist 600', 'Geist 700', 'Geist Mono 400'];
     // A face made from an address gives its family back quoted, one made from bytes as it was given.
     const family = (face) => face.family.replace(/"/g, '');
     return [...document.fonts]
       .filter((face) => start.includes(family(face) + ' ' + face.weight))
       .map((face) => family(face) + ' ' + face.weight + ' ' + face.unicodeRange.split(',')[0] + ' ' + face.status);`,
  );

/** The start weights' faces are all there, each weight's Latin face made from its bytes and added last, so that it wins where ranges overlap. */
const expectStartFaces = async () => {
  const faces = await startFaces();
  for (const [weight, subsets] of [['Geist 400', 5], ['Geist 600', 5], ['Geist 700', 5], ['Geist Mono 400', 6]] as const) {
    const mine = faces.filter((face) => face.startsWith(`${weight} `));
    expect(mine).toHaveLength(subsets);
    expect(mine.at(-1)).toBe(`${weight} U+0-FF loaded`);
  }
  // The four Latin files were asked for (by the page's inline script, which made the faces from them).
  const latin = relay!.asked.filter((path) => /\/geist(-mono)?-latin-\d+-normal-[^/]+\.woff2$/.test(path));
  expect(new Set(latin).size).toBe(4);
};

const userMessages = () =>
  suite.browser!.session.execute<string[]>('return [...document.querySelectorAll("[data-testid=user-message] .message-user-text")].map((m) => m.innerText);');

describe('the browser edition\'s start', () => {
  it('draws the start view before the chat runtime has come, runs a message sent meanwhile once it comes, and keeps the chat over more turns and a reload', { timeout: 180000 }, async () => {
    const browser = (suite.browser = await startChromium('desktop'));
    const session = browser.session;
    await session.navigate(`${relay!.origin}/`);

    // The folder picker and the footer are drawn while the runtime's file is held.
    await waitFor('the folder picker drawn', async () => (await shown('[data-testid=browser-picker]')).includes('Browser Lite Mode'), 30000);
    expect(await shown('[data-testid=browser-picker]')).toContain('Open Folder');
    expect(await shown('[data-testid=workspace-footer]')).toContain('NO WORKSPACE ACTIVE');
    expect(relay!.answered()).toBe(false);
    await expectStripRoom('none');
    await expectStartFaces();
    await browser.screenshot('browser-edition-start-01-drawn-without-runtime');

    // A folder opens, a model is connected and a message is sent, all before the runtime is there.
    const folders = grantedFolders(browser);
    await folders.make('harbour', { 'README.md': '# Harbour\n', 'tides.txt': 'high at noon\n' });
    await folders.open('harbour');
    await connectEndpoint(browser, suite.provider, 'scripted-coder');
    const turnsBefore = suite.provider.requests.filter((request) => request.turn).length;
    suite.provider.enqueue(textReply('The tide is high at noon.'));
    await send(browser, 'When is the tide high?');
    expect(relay!.answered()).toBe(false);
    // Nothing has gone to the model: the send waits for the runtime.
    await new Promise((wake) => setTimeout(wake, 500));
    expect(suite.provider.requests.filter((request) => request.turn).length).toBe(turnsBefore);

    // The runtime comes; the message waiting for it runs as the chat's first turn.
    relay!.release();
    await waitForSettledReply(browser, 'The tide is high at noon.', 60000);
    expect(relay!.answered()).toBe(true);
    expect(await userMessages()).toEqual(['When is the tide high?']);
    const firstTurn = suite.provider.requests.filter((request) => request.turn).at(-1)!;
    expect(JSON.stringify(firstTurn.body.messages)).toContain('When is the tide high?');

    // A second turn in the same chat.
    suite.provider.enqueue(textReply('And low at six.'));
    await send(browser, 'And low?');
    await waitForSettledReply(browser, 'And low at six.', 60000);
    expect(await userMessages()).toEqual(['When is the tide high?', 'And low?']);
    const secondTurn = suite.provider.requests.filter((request) => request.turn).at(-1)!;
    expect(JSON.stringify(secondTurn.body.messages)).toContain('The tide is high at noon.');

    // After a reload (the runtime held again) the start view is drawn again, and the folder brings the chat back.
    relay!.hold();
    await session.refresh();
    await waitFor('the folder picker drawn again', async () => (await shown('[data-testid=browser-picker]')).includes('Browser Lite Mode'), 30000);
    expect(relay!.answered()).toBe(false);
    await expectStartFaces();
    relay!.release();
    await folders.open('harbour');
    await waitFor('the chat back on the desk', async () => (await feedText(browser)).includes('And low at six.'), 30000);
    expect(await userMessages()).toEqual(['When is the tide high?', 'And low?']);
    suite.provider.enqueue(textReply('Tomorrow an hour later.'));
    await send(browser, 'Tomorrow?');
    await waitForSettledReply(browser, 'Tomorrow an hour later.', 60000);
    const thirdTurn = suite.provider.requests.filter((request) => request.turn).at(-1)!;
    expect(JSON.stringify(thirdTurn.body.messages)).toContain('And low at six.');
    await expectStripRoom('none');
    await browser.screenshot('browser-edition-start-02-after-reload');

    // The files tucked away: the edge's controls stand left of the strip.
    await browser.clickText('button', 'Hide files', 'the Hide files button');
    await waitFor('the edge controls shown', async () => (await shown('.edge-chrome')).includes('Show files'), 30000);
    await waitFor('the strip published beside the edge', async () => (await stripRoom()).edgeClear === true, 30000);
    await expectStripRoom('shown');
    await browser.clickText('button', 'Show files', 'the Show files button');
    await waitFor('the files back', async () => (await shown('[data-testid=workspace-footer]')) !== '', 30000);
  });

  it('asks for no script before its load but the first one and the shell\'s module; the job watch, the health probe and the thread history come after the paint and the load, on a start and after a reload with turns between', { timeout: 180000 }, async () => {
    relay!.release();
    const browser = (suite.browser = await startChromium('desktop'));
    const session = browser.session;
    // The files asked for after the paint and the load; resource timing lists a file once it is in.
    const LATE_FILES = [/\/RoduzazedRunWatch-[^/]+\.js$/, /\/sessionHealthProbe-[^/]+\.js$/, /\/browserThreadHistory-[^/]+\.js$/, RUNTIME_FILE];
    // The scripts the page asked for, split at its load.
    const scriptsAroundTheLoad = () =>
      session.execute<{ first: string; before: string[]; after: string[] }>(
        `const loaded = performance.getEntriesByType('navigation')[0].loadEventStart;
         const first = new URL(document.querySelector('script[type=module][src]').src).pathname;
         const scripts = performance.getEntriesByType('resource').filter((entry) => new URL(entry.name).pathname.endsWith('.js'));
         const path = (entry) => new URL(entry.name).pathname;
         return { first, before: scripts.filter((entry) => entry.startTime < loaded).map(path), after: scripts.filter((entry) => entry.startTime >= loaded).map(path) };`,
      );
    const expectLateFiles = async () => {
      await waitFor('the files asked for after the paint and the load', async () => {
        const seen = await scriptsAroundTheLoad();
        const probe = await session.execute<boolean>('return Boolean(window.__vantorSessionHealth);');
        return probe && LATE_FILES.every((file) => seen.after.some((path) => file.test(path)));
      }, 30000);
      const seen = await scriptsAroundTheLoad();
      expect(seen.before).toHaveLength(2);
      expect(seen.before[0]).toBe(seen.first);
      expect(seen.before[1]).toMatch(SHELL_FILE);
    };

    await session.navigate(`${relay!.origin}/`);
    await waitFor('the folder picker drawn', async () => (await shown('[data-testid=browser-picker]')).includes('Browser Lite Mode'), 30000);
    await expectLateFiles();

    // Two turns in a folder's chat, then a reload: the same start, and the chat goes on.
    const folders = grantedFolders(browser);
    await folders.make('estuary', { 'README.md': '# Estuary\n' });
    await folders.open('estuary');
    await connectEndpoint(browser, suite.provider, 'scripted-coder');
    suite.provider.enqueue(textReply('The estuary is brackish.'));
    await send(browser, 'Is the estuary salty?');
    await waitForSettledReply(browser, 'The estuary is brackish.', 60000);
    suite.provider.enqueue(textReply('Fresher upstream.'));
    await send(browser, 'And upstream?');
    await waitForSettledReply(browser, 'Fresher upstream.', 60000);

    await session.refresh();
    await waitFor('the folder picker drawn again', async () => (await shown('[data-testid=browser-picker]')).includes('Browser Lite Mode'), 30000);
    await expectLateFiles();
    await folders.open('estuary');
    await waitFor('the chat back on the desk', async () => (await feedText(browser)).includes('Fresher upstream.'), 30000);
    suite.provider.enqueue(textReply('Tidal twice a day.'));
    await send(browser, 'How often tidal?');
    await waitForSettledReply(browser, 'Tidal twice a day.', 60000);
    expect(await userMessages()).toEqual(['Is the estuary salty?', 'And upstream?', 'How often tidal?']);
  });

  it('draws the start view from the first module while the shell\'s module is on its way; the shell takes it over with the same page, the focus kept and a click made meanwhile made again, and turns and a reload go on', { timeout: 180000 }, async () => {
    relay!.release();
    const shellRelay = await startHoldingRelay(suite.server.origin, SHELL_FILE);
    try {
      const browser = (suite.browser = await startChromium('desktop'));
      const session = browser.session;
      /** The page as drawn: the root's markup, the root element's markers and sizes, and the element focused. */
      const pageNow = `const html = document.documentElement;
        const focused = document.activeElement;
        return { markup: document.getElementById('root').innerHTML, classes: html.className, style: html.getAttribute('style'),
          markers: JSON.stringify(html.dataset), focused: focused && focused !== document.body ? focused.outerHTML.slice(0, 160) : '' };`;
      const taken = () => session.execute<boolean>(`return Object.keys(document.getElementById('root')).some((key) => key.startsWith('__reactContainer'));`);
      await session.navigate(`${shellRelay.origin}/`);

      // Drawn by the first module alone: the shell's file is held.
      await waitFor('the folder picker drawn', async () => (await shown('[data-testid=browser-picker]')).includes('Browser Lite Mode'), 30000);
      expect(shellRelay.answered()).toBe(false);
      expect(await taken()).toBe(false);
      expect(await shown('[data-testid=workspace-footer]')).toContain('NO WORKSPACE ACTIVE');
      await expectStripRoom('none');
      await expectStartFaces();
      // A click on the drawn view, then focus on its first control.
      await browser.clickText('button', 'Hide files', 'the Hide files button');
      await session.execute(`document.querySelector('[data-testid=theme-cycle]').focus();`);
      const drawn = await session.execute<Record<string, string>>(`${pageNow}`);
      expect(drawn.focused).toContain('theme-cycle');
      // The page as the shell's commit leaves it, read as that commit's task ends.
      await session.execute(`const root = document.getElementById('root');
        const observer = new MutationObserver(() => { observer.disconnect(); window.__atTakeOver = (() => { ${pageNow} })(); });
        observer.observe(root, { childList: true });`);

      shellRelay.release();
      await waitFor('the shell taken over', taken, 30000);
      const atTakeOver = await waitFor('the page read at the take-over', () => session.execute<Record<string, string> | null>('return window.__atTakeOver ?? null;'), 30000);
      expect(atTakeOver).toEqual(drawn);
      // Drawn under the page's policy as the shell draws: nothing of it refused.
      expect(await browser.policyViolations()).toEqual([]);
      // The click made on the drawn view reaches the shell: the files are tucked away; focus stays.
      await waitFor('the files tucked away', async () => (await shown('.edge-chrome')).includes('Show files'), 30000);
      expect((await session.execute<Record<string, string>>(`${pageNow}`)).focused).toContain('theme-cycle');
      await browser.clickText('button', 'Show files', 'the Show files button');
      await waitFor('the files back', async () => (await shown('[data-testid=workspace-footer]')) !== '', 30000);

      // Turns in a folder's chat on the page the shell took over.
      const folders = grantedFolders(browser);
      await folders.make('lagoon', { 'README.md': '# Lagoon\n' });
      await folders.open('lagoon');
      await connectEndpoint(browser, suite.provider, 'scripted-coder');
      suite.provider.enqueue(textReply('The lagoon is calm.'));
      await send(browser, 'Is the lagoon calm?');
      await waitForSettledReply(browser, 'The lagoon is calm.', 60000);
      suite.provider.enqueue(textReply('Shallow at the reef.'));
      await send(browser, 'How deep?');
      await waitForSettledReply(browser, 'Shallow at the reef.', 60000);

      // A reload with a model connected: the shell draws the start itself (its stored settings shape it),
      // from the same first module; the chat comes back and a third turn runs.
      // A reload with a model connected (the shell's file now comes from the browser's cache): the stored
      // settings shape the start, so the shell draws it; the chat comes back and a third turn runs.
      await session.refresh();
      await waitFor('the folder picker drawn again', async () => (await shown('[data-testid=browser-picker]')).includes('Browser Lite Mode'), 30000);
      await waitFor('the shell drawn', taken, 30000);
      await folders.open('lagoon');
      await waitFor('the chat back on the desk', async () => (await feedText(browser)).includes('Shallow at the reef.'), 30000);
      suite.provider.enqueue(textReply('Warm all year.'));
      await send(browser, 'And the water?');
      await waitForSettledReply(browser, 'Warm all year.', 60000);
      expect(await userMessages()).toEqual(['Is the lagoon calm?', 'How deep?', 'And the water?']);
      expect(JSON.stringify(suite.provider.requests.filter((request) => request.turn).at(-1)!.body.messages)).toContain('Shallow at the reef.');
    } finally {
      shellRelay.release();
      await shellRelay.stop();
    }
  });

  it('says over the drawn shell that the chat runtime could not load, and runs a message sent meanwhile once a later try loads it', { timeout: 180000 }, async () => {
    relay!.refuse(true);
    const browser = (suite.browser = await startChromium('desktop'));
    const session = browser.session;
    await session.navigate(`${relay!.origin}/`);
    await waitFor('the folder picker drawn', async () => (await shown('[data-testid=browser-picker]')).includes('Browser Lite Mode'), 30000);
    await waitFor('the runtime said not loaded', async () => (await shown('.browser-runtime-slot [data-testid=part-not-loaded]')).includes('could not load'), 30000);
    await browser.screenshot('browser-edition-start-03-runtime-not-loaded');

    const folders = grantedFolders(browser);
    await folders.make('quay', { 'README.md': '# Quay\n' });
    await folders.open('quay');
    await connectEndpoint(browser, suite.provider, 'scripted-coder');
    const turnsBefore = suite.provider.requests.filter((request) => request.turn).length;
    suite.provider.enqueue(textReply('The quay is open.'));
    await send(browser, 'Is the quay open?');
    await new Promise((wake) => setTimeout(wake, 500));
    expect(suite.provider.requests.filter((request) => request.turn).length).toBe(turnsBefore);

    // The file can be had again: a later try loads the runtime, the line goes and the waiting message runs.
    relay!.refuse(false);
    relay!.release();
    await waitForSettledReply(browser, 'The quay is open.', 60000);
    expect(await shown('.browser-runtime-slot [data-testid=part-not-loaded]')).toBe('');
    expect(await userMessages()).toEqual(['Is the quay open?']);
    suite.provider.enqueue(textReply('Until dusk.'));
    await send(browser, 'Until when?');
    await waitForSettledReply(browser, 'Until dusk.', 60000);
    expect(JSON.stringify(suite.provider.requests.filter((request) => request.turn).at(-1)!.body.messages)).toContain('The quay is open.');
  });
});
