// The model named over a reply while it streams, in the real window against the scripted provider on
// 127.0.0.1 reached as a custom endpoint: in the chat where the model was chosen, in a "New chat"
// started after it, and in a new chat after a restart, the streaming reply is headed by the model the
// turn runs on, while its command runs as while its answer streams, as it is once the reply is done
// (never "Agent" first and the model after).
import { describe, expect, it } from 'vitest';

import type { RunningApp } from './harness/app';
import { feedText, readyToChat, send, waitForSettledReply } from './harness/chatSteps';
import { clickText } from './harness/roduzazedSteps';
import { chatSuite } from './harness/suite';
import { waitFor } from './harness/webdriver';
import { toolCallsReply } from './harness/scriptedProvider';

const MODEL = 'scripted-coder';
const suite = chatSuite('uris', { 'uri.py': 'def merge(base, ref):\n    return ref\n' }, [MODEL]);

const js = <T>(app: RunningApp, script: string) => app.session.execute<T>(script);
const lastHeader = (app: RunningApp) =>
  js<string>(app, `const heads = document.querySelectorAll('[data-testid=desk-chat] [data-testid=assistant-block] .message-label'); return heads.length ? heads[heads.length - 1].textContent : '';`);
const deskChat = (app: RunningApp) => js<string>(app, `return document.querySelector('[data-testid=desk-chat]')?.getAttribute('data-chat-id') ?? '';`);

/**
 * A turn that runs a command and then answers at a gate: the header read while the command runs and
 * while the answer streams, then once it is done.
 */
async function headers(app: RunningApp, gate: string, ask: string): Promise<{ running: string; streaming: string; done: string }> {
  suite.provider.enqueue(toolCallsReply([{ id: `call_${gate}`, name: 'terminal_run', args: { command: `sleep 4; echo ${gate}`, purpose: 'run the tests' } }], `Checking ${gate}.`));
  suite.provider.enqueue([{ text: `Looking at ${gate}` }, { gate }, { text: ' — merge returns the reference.' }, { finish: 'stop' }]);
  await send(app, ask);
  await waitFor('the command running', async () => (await feedText(app)).includes(`sleep 4; echo ${gate}`), 30000);
  const running = await lastHeader(app);
  await waitFor('the reply streaming', async () => (await feedText(app)).includes(`Looking at ${gate}`), 30000);
  const streaming = await lastHeader(app);
  await app.screenshot(`live-model-name-${gate}`);
  suite.provider.release(gate);
  await waitForSettledReply(app, 'merge returns the reference.');
  return { running, streaming, done: await lastHeader(app) };
}

async function newChat(app: RunningApp) {
  const before = await deskChat(app);
  await clickText(app, '[data-testid=history-dock] .history-dock-button', 'New chat');
  await waitFor('the new chat on the desk', async () => (await deskChat(app)) !== before, 20000);
}

describe('the model named over a streaming reply', () => {
  it('is the turn\'s model in the chat it was chosen in, in a new chat, and in a new chat after a restart', { timeout: 240000 }, async () => {
    let app = await suite.start();
    await readyToChat(app, suite.provider, suite.folder, 'uris', MODEL);
    const name = MODEL.toUpperCase();
    const expected = { running: name, streaming: name, done: name };
    const upper = (seen: Record<string, string>) => Object.fromEntries(Object.entries(seen).map(([key, value]) => [key, value.toUpperCase()]));

    expect(upper(await headers(app, 'first', 'What does merge do?'))).toEqual(expected);
    await newChat(app);
    expect(upper(await headers(app, 'second', 'And in a new chat?'))).toEqual(expected);

    await app.stop();
    app = await suite.start();
    await readyToChat(app, suite.provider, suite.folder, 'uris', MODEL);
    await newChat(app);
    expect(upper(await headers(app, 'third', 'After a restart?'))).toEqual(expected);
  });
});
