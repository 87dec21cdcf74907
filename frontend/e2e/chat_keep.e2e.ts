// What the chat window keeps for a person who reloads it or starts the app again: the unsent text in
// the composer of each chat; a turn still running, shown with its own message, apart from the reply
// before it, and with the reply it streamed once it is stopped; and a turn stopped while its command
// runs, with what it said and the command's card.
import { describe, expect, it } from 'vitest';

import type { RunningApp } from './harness/app';
import { connectEndpoint, folderBack, openFolder, send } from './harness/chatSteps';
import { textReply, type Step } from './harness/scriptedProvider';
import { chatSuite } from './harness/suite';
import { waitFor } from './harness/webdriver';

const MODEL = 'scripted-coder';

const js = <T>(app: RunningApp, script: string) => app.session.execute<T>(script);

const composerText = (app: RunningApp) =>
  js<string>(app, `const box = document.querySelector('[data-testid=composer-input]'); return box ? box.value ?? box.textContent ?? '' : '';`);

async function reload(app: RunningApp) {
  await js(app, 'window.__beforeReload = true; location.reload();');
  await waitFor('the reloaded page', async () => (await js<boolean>(app, 'return window.__beforeReload !== true;').catch(() => false)) === true, 30000);
  await waitFor('the composer after the reload', () => app.session.find('[data-testid=composer-input]'), 30000);
}

/** The user messages and the assistant blocks of the feed, in order, as the page shows them. */
const feedBlocks = (app: RunningApp) =>
  js<{ user: string[]; assistant: string[] }>(
    app,
    `const feed = document.querySelector('[data-testid=thread-feed]');
     if (!feed) return { user: [], assistant: [] };
     return {
       user: Array.from(feed.querySelectorAll('[data-testid=user-message]')).map((node) => node.innerText.trim()),
       assistant: Array.from(feed.querySelectorAll('[data-testid=assistant-block]')).map((node) => node.innerText.trim()),
     };`,
  );

describe('the composer', () => {
  const suite = chatSuite('drafts', { 'notes.md': '# Notes\n' }, [MODEL]);

  it('keeps an unsent draft across a reload and a restart, and forgets it once sent', { timeout: 180000 }, async () => {
    let app = await suite.start();
    await openFolder(app, suite.folder, 'drafts');
    await connectEndpoint(app, suite.provider, MODEL);
    const box = await waitFor('the composer', () => app.session.find('[data-testid=composer-input]'));
    await app.session.click(box);
    await app.session.type(box, 'Rename the notes heading to');
    await app.screenshot('chat-keep-01-draft-typed');

    await reload(app);
    await waitFor('the draft after the reload', async () => (await composerText(app)) === 'Rename the notes heading to', 15000);
    await app.screenshot('chat-keep-02-draft-after-reload');

    await app.stop();
    app = await suite.start();
    await folderBack(app, 'drafts');
    await waitFor('the draft after the restart', async () => (await composerText(app)) === 'Rename the notes heading to', 30000);
    await app.screenshot('chat-keep-03-draft-after-restart');

    suite.provider.enqueue(textReply('Which name do you want?'));
    await send(app, ' Journal');
    await waitFor('the reply', async () => (await feedBlocks(app)).assistant.some((text) => text.includes('Which name do you want?')), 30000);
    expect(await composerText(app)).toBe('');
    await reload(app);
    await waitFor('the reply after the reload', async () => (await feedBlocks(app)).assistant.some((text) => text.includes('Which name do you want?')), 30000);
    expect(await composerText(app)).toBe('');
    await app.screenshot('chat-keep-04-sent-draft-gone');
  });
});

describe('a turn running while the window reloads', () => {
  const suite = chatSuite('running', { 'count.py': 'print(1)\n' }, [MODEL]);

  it('shows its own message after the reload, and its own reply once stopped', { timeout: 180000 }, async () => {
    const app = await suite.start();
    await openFolder(app, suite.folder, 'running');
    await connectEndpoint(app, suite.provider, MODEL);
    suite.provider.enqueue(textReply('The first answer.'));
    await send(app, 'Say something first');
    await waitFor('the first reply', async () => (await feedBlocks(app)).assistant.some((text) => text.includes('The first answer.')), 30000);

    suite.provider.enqueue([{ text: 'Counting slowly: ' }, { forever: { text: 'one more, ', everyMs: 60 } }]);
    await send(app, 'Count for a while');
    await waitFor('the counting reply', async () => (await feedBlocks(app)).assistant.some((text) => text.includes('one more')), 30000);
    await app.screenshot('chat-keep-05-running-before-reload');

    await reload(app);
    // The running turn is taken up as soon as the page is ready; the chat's earlier turns come with its history.
    const shown = await waitFor('the running turn and the reply before it after the reload', async () => {
      const blocks = await feedBlocks(app);
      const running = blocks.user.some((text) => text.includes('Count for a while'));
      return running && blocks.assistant.some((text) => text.includes('The first answer.')) ? blocks : null;
    }, 30000);
    // The running turn's message shows once, and the reply before it is not glued to the running one.
    expect(shown.user.filter((text) => text.includes('Count for a while'))).toHaveLength(1);
    const first = shown.assistant.find((text) => text.includes('The first answer.'));
    expect(first).toBeDefined();
    expect(first).not.toContain('one more');
    // Still running, nothing of it reads as stopped or cut off.
    const during = await feedBlocks(app);
    expect(during.assistant.join('\n')).not.toContain('Stopped by you.');
    expect(during.assistant.join('\n')).not.toContain('Cut off');
    await app.screenshot('chat-keep-06-running-after-reload');
    // Stopped after the reload, the turn shows the stop under the reply; read back, the reply it streamed
    // from its first word.
    await app.session.click((await waitFor('the stop button', () => app.session.find('[data-testid=composer-send][title="Stop"]')))!);
    await waitFor('the stop', async () => (await feedBlocks(app)).assistant.some((text) => text.includes('one more') && text.includes('Stopped by you.')), 30000);
    await reload(app);
    const stopped = await waitFor('the stopped reply read back', async () => {
      const blocks = await feedBlocks(app);
      return blocks.assistant.find((text) => text.includes('Counting slowly') && text.includes('Stopped by you.')) ?? null;
    }, 30000);
    expect(stopped).toContain('one more');
    expect((await feedBlocks(app)).assistant.find((text) => text.includes('The first answer.'))).not.toContain('one more');
    await app.screenshot('chat-keep-07-stopped-after-reload');
  });
});

/** A reply that says `text` and then calls the terminal with `command`, its arguments streamed in pieces. */
function commandReply(text: string, id: string, command: string): Step[] {
  const json = JSON.stringify({ command, purpose: 'run tests' });
  const steps: Step[] = [{ text }, { toolCall: { index: 0, id, name: 'terminal_run', arguments: json.slice(0, 8) } }];
  for (let at = 8; at < json.length; at += 8) steps.push({ toolCall: { index: 0, arguments: json.slice(at, at + 8) } });
  steps.push({ finish: 'tool_calls' }, { usage: { prompt_tokens: 1500, completion_tokens: 60, total_tokens: 1560 } });
  return steps;
}

describe('a turn stopped while its command runs', () => {
  const suite = chatSuite('longrun', { 'test.sh': 'echo ok\n' }, [MODEL]);

  it('keeps what it said, the command\'s card and the stop, live and after a reload', { timeout: 180000 }, async () => {
    const app = await suite.start();
    await openFolder(app, suite.folder, 'longrun');
    await connectEndpoint(app, suite.provider, MODEL);
    suite.provider.enqueue(commandReply('Let me run the long checks.', 'call_long', 'sleep 600'));
    await send(app, 'Run the long checks');
    const strip = () => js<string>(app, `return Array.from(document.querySelectorAll('[data-testid=thread-feed] [data-testid=tool-strip]')).map((node) => node.innerText).join('\\n');`);
    await waitFor('the command running', async () => (await strip()).includes('sleep 600'), 30000);
    await app.screenshot('chat-keep-08-command-running');
    await app.session.click((await waitFor('the stop button', () => app.session.find('[data-testid=composer-send][title="Stop"]')))!);

    const expectKept = async (when: string) => {
      const block = await waitFor(`the stopped turn ${when}`, async () => {
        const blocks = await feedBlocks(app);
        return blocks.assistant.find((text) => text.includes('Stopped by you.')) ?? null;
      }, 30000);
      expect(block, when).toContain('Let me run the long checks.');
      await waitFor(`the command's card ${when}`, async () => (await strip()).includes('sleep 600'), 15000);
    };
    await expectKept('live');
    await app.screenshot('chat-keep-09-stopped-command-live');
    await reload(app);
    await expectKept('after the reload');
    await app.screenshot('chat-keep-10-stopped-command-after-reload');
  });
});
