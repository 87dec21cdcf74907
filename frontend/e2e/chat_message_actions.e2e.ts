// A message's "Rewind to here" and "Delete" in the real window against the scripted provider on
// 127.0.0.1: offered on a settled chat, and on none of its messages while a turn of the chat runs
// (its reply streaming, its edit waiting for approval, after a reload in the middle of it), since
// either would cut the thread under the turn that is writing it; offered again once the turn ends,
// where a rewind puts the message back into the composer, and after a restart.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';

import type { RunningApp } from './harness/app';
import { feedText, readyToChat, send, waitForSettledReply } from './harness/chatSteps';
import { editReply } from './harness/jobScripts';
import { textReply, toolCallsReply } from './harness/scriptedProvider';
import { chatSuite } from './harness/suite';
import { waitFor } from './harness/webdriver';

const URI_PY = 'def normalise(uri):\n    return uri.lower()\n';
const suite = chatSuite('uris', { 'uri.py': URI_PY, 'test_uri.py': 'from uri import normalise\nassert normalise("A") == "a"\n' }, ['scripted-coder']);

const js = <T>(app: RunningApp, script: string) => app.session.execute<T>(script);
/** How many of each message action the chat's feed offers. */
const actions = (app: RunningApp) =>
  js<{ rewind: number; remove: number; copy: number }>(
    app,
    `const feed = document.querySelector('[data-testid=desk-chat] [data-testid=thread-feed]');
     const count = (title) => feed ? feed.querySelectorAll('.message-actions button[title="' + title + '"]').length : 0;
     return { rewind: count('Rewind to here'), remove: count('Delete'), copy: feed ? feed.querySelectorAll('.message-actions .message-action, .message-actions button').length : 0 };`,
  );
const composerText = (app: RunningApp) =>
  js<string>(app, `const box = document.querySelector('[data-testid=desk-chat] [data-testid=composer-input]'); return box?.value ?? box?.innerText ?? '';`);
const reload = async (app: RunningApp) => {
  await js(app, 'window.__beforeReload = true; location.reload();');
  await waitFor('the reloaded page', async () => (await js<boolean>(app, 'return window.__beforeReload !== true;').catch(() => false)) === true, 30000);
};

describe('the message actions of a chat whose turn runs', () => {
  it('are offered on a settled chat, on no message while a turn runs (streaming, awaiting approval, after a reload), and again once it ends and after a restart', { timeout: 240000 }, async () => {
    const { provider } = suite;
    let app = await suite.start();
    await readyToChat(app, provider, suite.folder, 'uris');

    provider.enqueue(textReply('normalise() lower-cases the whole URI.'));
    await send(app, 'What does normalise do?');
    await waitForSettledReply(app, 'lower-cases the whole URI');
    const settled = await actions(app);
    expect(settled.rewind).toBe(1);
    expect(settled.remove).toBe(2);

    // A reply streaming: no message of the chat can be rewound or deleted, the copy buttons stay.
    provider.enqueue([{ text: 'Reading the tests first' }, { gate: 'streaming' }, { text: ', they assert one case.' }, { finish: 'stop' }]);
    await send(app, 'What do the tests check?');
    await waitFor('the reply streaming', async () => (await feedText(app)).includes('Reading the tests first'), 30000);
    const streaming = await actions(app);
    await app.screenshot('message-actions-01-streaming');
    expect(streaming).toMatchObject({ rewind: 0, remove: 0 });
    expect(streaming.copy).toBeGreaterThan(0);
    provider.release('streaming');
    await waitForSettledReply(app, 'they assert one case.');
    expect(await actions(app)).toMatchObject({ rewind: 2, remove: 4 });

    // An edit waiting for approval, and a reload while it waits: still none.
    provider.enqueue(toolCallsReply([{ id: 'call_read', name: 'workspace_read_files', args: { paths: ['uri.py'] } }], 'Let me read it.'));
    provider.enqueue(editReply('call_edit', 'uri.py', 'return uri.lower()', 'return uri.strip().lower()'));
    provider.enqueue(textReply('normalise() now strips blanks too.'));
    await send(app, 'Make normalise strip blanks');
    await waitFor('the approval', () => app.session.findByText('[data-testid=approval-row] button', 'Approve'), 60000);
    expect(await actions(app)).toMatchObject({ rewind: 0, remove: 0 });
    await reload(app);
    const approve = await waitFor('the approval after the reload', () => app.session.findByText('[data-testid=approval-row] button', 'Approve'), 30000);
    await waitFor('the chat back', async () => (await feedText(app)).includes('they assert one case.'), 30000);
    await app.screenshot('message-actions-02-approval-after-reload');
    expect(await actions(app)).toMatchObject({ rewind: 0, remove: 0 });
    await app.session.click(approve);
    await waitForSettledReply(app, 'now strips blanks too.', 60000);
    expect(readFileSync(join(suite.folder, 'uri.py'), 'utf8')).toBe(URI_PY.replace('uri.lower()', 'uri.strip().lower()'));

    // Settled again: offered on every message, and a rewind puts the last message back to be sent again.
    await waitFor('the actions back', async () => (await actions(app)).rewind === 3, 15000);
    expect((await actions(app)).remove).toBe(6);
    await js(app, `const buttons = document.querySelectorAll('[data-testid=desk-chat] [data-testid=thread-feed] button[title="Rewind to here"]'); buttons[buttons.length - 1].click();`);
    await waitFor('the rewound message in the composer', async () => (await composerText(app)) === 'Make normalise strip blanks', 15000);
    await waitFor('the chat cut', async () => !(await feedText(app)).includes('now strips blanks too.'), 15000);
    await app.screenshot('message-actions-03-rewound');

    await app.stop();
    app = await suite.start();
    await readyToChat(app, provider, suite.folder, 'uris');
    await waitFor('the chat after the restart', async () => (await feedText(app)).includes('they assert one case.'), 30000);
    expect(await actions(app)).toMatchObject({ rewind: 2, remove: 4 });
    expect(await feedText(app)).not.toContain('now strips blanks too.');
  });
});
