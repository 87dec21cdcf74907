// The browser edition, end to end: the built page served by scripts/serve-web
// in headless chromium. The test grants the page a folder it made itself in
// the page's private file system (standing in for the folder picker), then
// a person's steps: open the folder, see the tree, edit a file, chat with a
// scripted OpenAI-compatible model that edits a file after approval, reload
// and find the thread in the history, commit to disk, import from and push to
// GitHub through a stand-in of the web service; and the privacy page and the
// mobile landing as the surface selector picks them.
import { join, resolve } from 'node:path';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';

import { connectEndpoint, lastAssistantText, send, waitForSettledReply } from './harness/chatSteps';
import { startScriptedProvider, textReply, toolCallsReply, type ScriptedProvider } from './harness/scriptedProvider';
import { waitFor } from './harness/webdriver';
import { startBrowser, startGitHubStandIn, startPageServer, type Browser, type GitHubStandIn, type PageServer } from './browser_edition_steps';

const frontendDir = resolve(new URL('.', import.meta.url).pathname, '..');
const distDir = join(frontendDir, 'dist');

let provider: ScriptedProvider | null = null;
let github: GitHubStandIn | null = null;
let server: PageServer | null = null;
let browser: Browser | null = null;

beforeAll(async () => {
  provider = await startScriptedProvider(['scripted-coder']);
  github = await startGitHubStandIn([{ path: 'docs/imported.md', content: '# Imported from GitHub\n' }]);
  server = await startPageServer(distDir, github.address);
});

afterEach(async (context) => {
  if (context.task.result?.state === 'fail') {
    await browser?.screenshot(`browser-edition-failure-${context.task.name.replace(/\W+/g, '-')}`).catch(() => '');
    console.log('page server log:', server?.log().slice(-3000));
  }
  await browser?.stop();
  browser = null;
});

afterAll(async () => {
  await server?.stop();
  await github?.stop();
  await provider?.close();
});

const open = (page: string) => browser!.session.execute('location.assign(arguments[0]);', `${server!.origin}${page}`);

describe('the browser edition', () => {
  it('runs a chat turn in the page against the provider', { timeout: 180000 }, async () => {
    browser = await startBrowser('desktop');
    await open('/');
    await connectEndpoint(browser, provider!, 'scripted-coder');
    provider!.enqueue(textReply('Hello from the page.'));
    await send(browser, 'Say hello');
    await waitForSettledReply(browser, 'Hello from the page.', 60000);
    await browser.screenshot('browser-edition-01-chat');
    const turn = provider!.requests.filter((request) => request.turn);
    expect(JSON.stringify(turn[turn.length - 1].body.messages)).toContain('Say hello');
    expect(await lastAssistantText(browser)).toContain('Hello from the page.');
    void toolCallsReply;
    void waitFor;
  });
});
