// A window reloaded while its chat's turn runs takes the turn up where it is: the reply streamed so far,
// then every piece that follows as it comes, the Stop control, and once the turn ends the reply once,
// whole. An edit that waited for the user's approval when the page reloaded still waits (its card waiting,
// not told as lost), and approved after the reload it changes the file in the chat's folder once. An app
// killed while the edit waits shows, started again, the turn as the kill left it: its text, its read, the
// edit not applied and the turn cut off, nothing to approve; the chat goes on from there. A turn stopped,
// or the app killed, before the model said a word says so after a reload and a restart as it did live
// ("Stopped by you.", "Cut off when the app quit."), while a reload before its first word shows it
// still running, with no such line.
import { readFileSync, readlinkSync, realpathSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';

import { appBinary, type RunningApp } from './harness/app';
import { connectEndpoint, folderBack, openFolder, send } from './harness/chatSteps';
import { textReply, toolCallsReply } from './harness/scriptedProvider';
import { chatSuite, type ChatSuite } from './harness/suite';
import { waitFor } from './harness/webdriver';

const MODEL = 'scripted-coder';

const js = <T>(app: RunningApp, script: string) => app.session.execute<T>(script);

async function reload(app: RunningApp) {
  await js(app, 'window.__beforeReload = true; location.reload();');
  await waitFor('the reloaded page', async () => (await js<boolean>(app, 'return window.__beforeReload !== true;').catch(() => false)) === true, 30000);
  await waitFor('the composer after the reload', () => app.session.find('[data-testid=composer-input]'), 30000);
}

/** The user messages and the assistant blocks of the feed, in order, as the page shows them. */
const feedText = (app: RunningApp) => js<string>(app, `return document.querySelector('[data-testid=thread-feed]')?.innerText ?? '';`);

const feedBlocks = (app: RunningApp) =>
  js<{ user: string[]; assistant: string[]; settled: boolean[] }>(
    app,
    `const feed = document.querySelector('[data-testid=thread-feed]');
     if (!feed) return { user: [], assistant: [], settled: [] };
     const blocks = Array.from(feed.querySelectorAll('[data-testid=assistant-block]'));
     return {
       user: Array.from(feed.querySelectorAll('[data-testid=user-message]')).map((node) => node.innerText.trim()),
       assistant: blocks.map((node) => node.innerText.trim()),
       settled: blocks.map((node) => node.dataset.blockSettled === 'true'),
     };`,
  );

const stopShown = (app: RunningApp) =>
  js<boolean>(app, `return document.querySelector('[data-testid=composer-send]')?.getAttribute('title') === 'Stop';`);

const count = (haystack: string, needle: string) => haystack.split(needle).length - 1;

const mutationLabels = (app: RunningApp) => app.session.texts('[data-testid=thread-feed] [data-testid=mutation-row] .tool-mutation-label');

/** Kills the app's own process (no word to it, as a crash or a power cut), then lets the driver and the rest go. */
async function killApp(app: RunningApp) {
  // The app's programs lie beside the one started (a launcher may run the app proper); WebKit's lie elsewhere.
  const folder = dirname(realpathSync(appBinary));
  const own = app.processes().filter((pid) => {
    try {
      return dirname(readlinkSync(`/proc/${pid}/exe`)) === folder;
    } catch {
      return false;
    }
  });
  expect(own.length).toBeGreaterThan(0);
  for (const pid of own) process.kill(pid, 'SIGKILL');
  await app.stop();
}

function failureLog(suite: ChatSuite, name: string) {
  afterEach(async (context) => {
    const { app } = suite;
    if (context.task.result?.state === 'fail' && app) {
      await app.screenshot(`failure-${name}`).catch(() => '');
      console.log('app log:', app.log().slice(-4000));
    }
  });
}

describe('a reply streaming while the window reloads', () => {
  const suite = chatSuite('livereply', { 'notes.md': '# Notes\n' }, [MODEL]);
  failureLog(suite, 'reload-live-reply');

  it('keeps growing on the reloaded page and seals once', { timeout: 180000 }, async () => {
    const app = await suite.start();
    const { provider } = suite;
    await openFolder(app, suite.folder, 'livereply');
    await connectEndpoint(app, provider, MODEL);
    provider.enqueue(textReply('An earlier answer.'));
    await send(app, 'Say something first');
    await waitFor('the earlier reply', async () => (await feedBlocks(app)).assistant.some((text) => text.includes('An earlier answer.')), 30000);

    provider.enqueue([
      { text: 'Alpha paragraph ' },
      { text: 'streamed before.' },
      { gate: 'after-reload' },
      { text: ' Beta paragraph ' },
      { text: 'streamed after.' },
      { gate: 'seal' },
      { text: ' Gamma closes it.' },
      { finish: 'stop' },
      { usage: { prompt_tokens: 1200, completion_tokens: 80, total_tokens: 1280 } },
    ]);
    await send(app, 'Write three paragraphs');
    await waitFor('the first text', async () => (await feedBlocks(app)).assistant.some((text) => text.includes('streamed before.')), 30000);
    await app.screenshot('reload-live-01-before-reload');

    await reload(app);
    const shown = await waitFor('the reply so far after the reload', async () => {
      const blocks = await feedBlocks(app);
      return blocks.assistant.some((text) => text.includes('Alpha paragraph streamed before.')) ? blocks : null;
    }, 30000);
    expect(shown.user.filter((text) => text.includes('Write three paragraphs'))).toHaveLength(1);
    await waitFor('the Stop control after the reload', () => stopShown(app), 30000);
    await app.screenshot('reload-live-02-after-reload');

    // What the model says after the reload arrives on the reloaded page while the turn still runs.
    provider.release('after-reload');
    const growing = await waitFor('the later text live', async () => {
      const blocks = await feedBlocks(app);
      const index = blocks.assistant.findIndex((text) => text.includes('streamed after.'));
      return index >= 0 ? { text: blocks.assistant[index], settled: blocks.settled[index] } : null;
    }, 30000);
    expect(growing.settled).toBe(false);
    expect(growing.text).toContain('Alpha paragraph streamed before. Beta paragraph streamed after.');
    expect(count(growing.text, 'Alpha paragraph')).toBe(1);
    expect(await stopShown(app)).toBe(true);
    await app.screenshot('reload-live-03-growing');

    provider.release('seal');
    const sealed = await waitFor('the sealed reply', async () => {
      const blocks = await feedBlocks(app);
      const index = blocks.assistant.findIndex((text) => text.includes('Gamma closes it.'));
      return index >= 0 && blocks.settled[index] ? blocks : null;
    }, 30000);
    const all = sealed.assistant.join('\n');
    expect(count(all, 'Alpha paragraph')).toBe(1);
    expect(count(all, 'Beta paragraph')).toBe(1);
    expect(count(all, 'Gamma closes it.')).toBe(1);
    expect(sealed.assistant.find((text) => text.includes('Gamma'))).toContain(
      'Alpha paragraph streamed before. Beta paragraph streamed after. Gamma closes it.',
    );
    expect(sealed.assistant.find((text) => text.includes('An earlier answer.'))).not.toContain('Alpha');
    // The earlier turn stays before the running one.
    expect(sealed.assistant.findIndex((text) => text.includes('An earlier answer.'))).toBeLessThan(
      sealed.assistant.findIndex((text) => text.includes('Gamma closes it.')),
    );
    expect(sealed.user.filter((text) => text.includes('Write three paragraphs'))).toHaveLength(1);
    await waitFor('the Stop control gone', async () => !(await stopShown(app)), 30000);
    await app.screenshot('reload-live-04-sealed');
  });
});

const ORIGINAL = 'export const total = 1;\n';

describe('an edit waiting for approval while the window reloads', () => {
  const suite = chatSuite('approvals', { 'src/app.ts': ORIGINAL }, [MODEL]);
  failureLog(suite, 'reload-live-approval');

  it('still asks after the reload and, approved, changes the file once', { timeout: 180000 }, async () => {
    const app = await suite.start();
    const { provider, folder } = suite;
    await openFolder(app, folder, 'approvals');
    await connectEndpoint(app, provider, MODEL);
    provider.enqueue(toolCallsReply([{ id: 'call_read', name: 'workspace_read_files', args: { paths: ['src/app.ts'] } }], 'Let me look at the code.'));
    provider.enqueue(
      toolCallsReply([{ id: 'call_edit', name: 'files_make_edits', args: { edits: [{ path: 'src/app.ts', exact_text_to_replace: 'total = 1', replacement_text: 'total = 2' }] } }]),
    );
    provider.enqueue(textReply('The total is 2 now.'));
    await send(app, 'Bump the total');
    await waitFor('the approval bar', () => app.session.findByText('[data-testid=approval-row] button', 'Approve'), 30000);
    await app.screenshot('reload-live-05-approval-before-reload');

    await reload(app);
    const approve = await waitFor('the approval bar after the reload', () => app.session.findByText('[data-testid=approval-row] button', 'Approve'), 30000);
    await waitFor('the file the approval names', async () => ((await app.session.texts('[data-testid=approval-row] .approval-body'))[0] ?? '').includes('app.ts'), 30000);
    expect(await stopShown(app)).toBe(true);
    const before = await feedBlocks(app);
    expect(before.user.filter((text) => text.includes('Bump the total'))).toHaveLength(1);
    expect(before.assistant.join('\n')).toContain('Let me look at the code.');
    await waitFor('the read card after the reload', async () => (await app.session.texts('[data-testid=thread-feed] [data-testid=tool-strip] .tool-summary-text')).some((text) => text.includes('app.ts')), 30000);
    // The waiting edit's card waits, as before the reload: nothing tells of a quit that did not happen.
    await waitFor('the edit card after the reload', async () => (await mutationLabels(app)).length > 0, 30000);
    for (let look = 0; look < 5; look += 1) {
      expect((await mutationLabels(app)).filter((label) => label.startsWith('Not applied'))).toEqual([]);
      expect(await feedText(app)).not.toContain('the app quit');
    }
    await app.screenshot('reload-live-06-approval-after-reload');
    await app.session.click(approve);

    const sealed = await waitFor('the sealed reply', async () => {
      const blocks = await feedBlocks(app);
      const index = blocks.assistant.findIndex((text) => text.includes('The total is 2 now.'));
      return index >= 0 && blocks.settled[index] ? blocks : null;
    }, 30000);
    expect(readFileSync(join(folder, 'src/app.ts'), 'utf8')).toBe(ORIGINAL.replace('total = 1', 'total = 2'));
    const all = sealed.assistant.join('\n');
    expect(count(all, 'Let me look at the code.')).toBe(1);
    expect(count(all, 'The total is 2 now.')).toBe(1);
    await waitFor('the applied mutation row', async () => (await app.session.texts('[data-testid=mutation-row] .tool-mutation-label')).some((text) => text.startsWith('Applied 1 change')), 30000);
    expect(await app.session.findByText('[data-testid=approval-row] button', 'Approve')).toBeFalsy();
    await app.screenshot('reload-live-07-approved-after-reload');
  });
});

describe('an edit waiting for approval when the app is killed', () => {
  const suite = chatSuite('killedwait', { 'src/app.ts': ORIGINAL }, [MODEL]);
  failureLog(suite, 'killed-approval');

  it('shows after a restart what the kill left, asks nothing, and the chat goes on', { timeout: 240000 }, async () => {
    let app = await suite.start();
    const { provider, folder } = suite;
    await openFolder(app, folder, 'killedwait');
    await connectEndpoint(app, provider, MODEL);
    provider.enqueue(toolCallsReply([{ id: 'call_read', name: 'workspace_read_files', args: { paths: ['src/app.ts'] } }], 'Let me look at the code.'));
    provider.enqueue(
      toolCallsReply(
        [{ id: 'call_edit', name: 'files_make_edits', args: { edits: [{ path: 'src/app.ts', exact_text_to_replace: 'total = 1', replacement_text: 'total = 2' }] } }],
        'Now the total.',
      ),
    );
    await send(app, 'Bump the total');
    await waitFor('the approval bar', () => app.session.findByText('[data-testid=approval-row] button', 'Approve'), 30000);
    await waitFor('the waiting round shown', async () => (await feedText(app)).includes('Now the total.'), 30000);
    await app.screenshot('killed-wait-01-approval');

    await killApp(app);
    app = await suite.start();
    await folderBack(app, 'killedwait');
    const shown = await waitFor('the cut-off turn', async () => {
      const text = await feedText(app);
      return text.includes('Cut off when the app quit.') ? text : null;
    }, 60000);
    expect(count(shown, 'Bump the total')).toBe(1);
    expect(count(shown, 'Let me look at the code.')).toBe(1);
    expect(count(shown, 'Now the total.')).toBe(1);
    await waitFor('the read card', async () => (await app.session.texts('[data-testid=thread-feed] [data-testid=tool-strip] .tool-summary-text')).some((text) => text.includes('app.ts')), 30000);
    await waitFor('the edit told as not applied', async () => (await mutationLabels(app)).some((label) => label.startsWith('Not applied')), 30000);
    expect(await app.session.findByText('[data-testid=approval-row] button', 'Approve')).toBeFalsy();
    expect(await stopShown(app)).toBe(false);
    expect(readFileSync(join(folder, 'src/app.ts'), 'utf8')).toBe(ORIGINAL);
    await app.screenshot('killed-wait-02-after-restart');

    // The next message answers, and the model is told of the cut-off turn once: its message and its last words.
    provider.enqueue(textReply('Back and ready.'));
    await send(app, 'Are you there?');
    await waitFor('the next reply', async () => {
      const blocks = await feedBlocks(app);
      const index = blocks.assistant.findIndex((text) => text.includes('Back and ready.'));
      return index >= 0 && blocks.settled[index];
    }, 30000);
    const turnRequest = [...provider.requests].reverse().find((request) => JSON.stringify(request.body.messages).includes('Are you there?') && request.body.stream === true);
    const sent = JSON.stringify(turnRequest?.body.messages ?? []);
    expect(count(sent, 'Bump the total')).toBe(1);
    expect(count(sent, 'Now the total.')).toBe(1);
    expect(readFileSync(join(folder, 'src/app.ts'), 'utf8')).toBe(ORIGINAL);
    await app.screenshot('killed-wait-03-next-turn');
  });
});

describe('a turn that ends before the model says a word', () => {
  const suite = chatSuite('silentturn', { 'notes.md': '# Notes\n' }, [MODEL]);
  failureLog(suite, 'silent-turn');

  /** The text of each assistant block that has no words of the model: only its label and its end line. */
  const endLines = async (app: RunningApp) => (await feedBlocks(app)).assistant.map((text) => text.split('\n').map((line) => line.trim()).filter(Boolean).slice(1).join(' '));

  it('says it was stopped or cut off after a reload and a restart, and the chat goes on', { timeout: 300000 }, async () => {
    let app = await suite.start();
    const { provider, folder } = suite;
    await openFolder(app, folder, 'silentturn');
    await connectEndpoint(app, provider, MODEL);
    provider.enqueue(textReply('An earlier answer.'));
    await send(app, 'Say something first');
    await waitFor('the earlier reply', async () => (await feedBlocks(app)).settled.at(-1) === true && (await feedText(app)).includes('An earlier answer.'), 30000);

    // Waiting for its first word, the turn is kept as it runs; a reload then shows it running, with no end line.
    provider.enqueue([{ stall: true }]);
    await send(app, 'Stop me before I speak');
    await waitFor('the Stop control', () => stopShown(app), 30000);
    await waitFor('the turn kept as it runs', async () => count(await feedText(app), 'Stop me before I speak') === 1, 30000);
    await new Promise((resolve) => setTimeout(resolve, 1500));
    await reload(app);
    await waitFor('the running turn after the reload', async () => (await feedText(app)).includes('Stop me before I speak') && (await stopShown(app)), 30000);
    expect(await feedText(app)).not.toMatch(/Cut off|Stopped/);
    await app.screenshot('silent-turn-01-running-after-reload');

    await app.session.click((await waitFor('the stop button', () => app.session.find('[data-testid=composer-send][title="Stop"]')))!);
    await waitFor('the stopped line', async () => (await endLines(app)).at(-1) === 'Stopped by you.', 30000);
    await reload(app);
    await waitFor('the stopped line after the reload', async () => JSON.stringify((await endLines(app)).slice(-1)) === JSON.stringify(['Stopped by you.']), 30000);
    expect(count(await feedText(app), 'Stop me before I speak')).toBe(1);
    await app.screenshot('silent-turn-02-stopped-after-reload');

    // Killed before its first word: started again, the turn says it was cut off, and nothing runs.
    provider.enqueue([{ stall: true }]);
    await send(app, 'Kill me before I speak');
    await waitFor('the Stop control', () => stopShown(app), 30000);
    await new Promise((resolve) => setTimeout(resolve, 1500));
    await killApp(app);
    app = await suite.start();
    await folderBack(app, 'silentturn');
    await waitFor('the cut-off line', async () => (await endLines(app)).at(-1) === 'Cut off when the app quit.', 60000);
    expect((await endLines(app)).slice(-2)).toEqual(['Stopped by you.', 'Cut off when the app quit.']);
    expect(await stopShown(app)).toBe(false);
    await app.screenshot('silent-turn-03-cut-off-after-restart');

    // The chat goes on: the model reads both messages once, and no empty reply of either.
    provider.enqueue(textReply('Back and ready.'));
    await send(app, 'Are you there?');
    await waitFor('the next reply', async () => (await feedBlocks(app)).settled.at(-1) === true && (await feedText(app)).includes('Back and ready.'), 30000);
    const turnRequest = [...provider.requests].reverse().find((request) => JSON.stringify(request.body.messages).includes('Are you there?') && request.body.stream === true);
    const messages = (turnRequest?.body.messages ?? []) as { role: string; content?: unknown }[];
    const sent = JSON.stringify(messages);
    expect(count(sent, 'Stop me before I speak')).toBe(1);
    expect(count(sent, 'Kill me before I speak')).toBe(1);
    expect(messages.filter((message) => message.role === 'assistant' && !String(message.content ?? '').trim() && !('tool_calls' in message))).toEqual([]);
    expect((await endLines(app)).slice(-3, -1)).toEqual(['Stopped by you.', 'Cut off when the app quit.']);
    await app.screenshot('silent-turn-04-next-turn');
  });
});
