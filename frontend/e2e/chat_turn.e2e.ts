// Chatting with the agent in the real window, against a scripted
// OpenAI-compatible provider on 127.0.0.1: the endpoint and model chosen in
// the settings dialogs, a reply streaming in, tool cards, an edit approved
// (the file changes) and one rejected, a question answered, a turn stopped
// mid-stream, one long tool cancelled, and the thread found again after the
// window reloads.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';

import {
  connectEndpoint,
  feedText as readFeedText,
  lastAssistantText as readLastAssistantText,
  openFolder,
  send as sendMessage,
  waitForSettledReply as settledReply,
} from './harness/chatSteps';
import { textReply, toolCallsReply } from './harness/scriptedProvider';
import { chatSuite } from './harness/suite';
import { waitFor } from './harness/webdriver';

const ORIGINAL = 'export const total = 1;\nexport const name = "shop";\n';

const suite = chatSuite('shop', { 'src/app.ts': ORIGINAL, 'README.md': '# Shop\n\nA tiny shop.\n' }, ['scripted-coder']);

const session = () => suite.app!.session;
const send = (text: string) => sendMessage(suite.app!, text);
const feedText = () => readFeedText(suite.app!);
const lastAssistantText = () => readLastAssistantText(suite.app!);
const waitForSettledReply = (text: string, timeoutMs?: number) => settledReply(suite.app!, text, timeoutMs);
const turnIdle = () => session().execute<boolean>(`return document.querySelector('[data-testid=composer-send]')?.getAttribute('title') !== 'Stop' && document.querySelectorAll('[data-testid=live-indicator]').length === 0;`);

/** A screenshot of the window when a step fails, to see what it showed. */
afterEach(async (context) => {
  const { app, provider } = suite;
  if (context.task.result?.state === 'fail' && app) {
    await app.screenshot('failure-chat-turn').catch(() => '');
    console.log('LASTMSG', JSON.stringify(provider.requests.filter((r) => r.turn).at(-1)?.body.messages.slice(1, 3)).slice(0, 2000));
    console.log('provider requests:', JSON.stringify(provider.requests.map((request) => ({ turn: request.turn, stream: request.body.stream, tools: request.body.tools?.length, model: request.body.model, last: JSON.stringify(request.body.messages?.at(-1) ?? '').slice(0, 300) }))));
    console.log('app log:', app.log().slice(-4000));
  }
});

describe('a chat turn in the window', () => {
  it('configures the endpoint, streams a reply, runs tools, approves and rejects edits, answers a question, stops, cancels a tool, and keeps the thread', { timeout: 240000 }, async () => {
    const app = await suite.start();
    const { folder, provider } = suite;
    await openFolder(app, folder, 'shop');
    await connectEndpoint(app, provider, 'scripted-coder');
    await app.screenshot('30-turn-connected');

    // A reply streams in: reasoning, then markdown text, held half-way so the live state can be seen.
    provider.enqueue([
      { reasoning: 'The user wants an overview. ' },
      { reasoning: 'I will describe the files.' },
      { pause: 300 },
      { text: 'Here is **the plan** for the shop:\n\n' },
      { text: '1. Read `src/app.ts`\n2. Keep the `total` in one place\n\n```sh\nnpm test\n```\n' },
      { gate: 'first-reply' },
      { text: '\nThat is all for now.' },
      { finish: 'stop' },
      { usage: { prompt_tokens: 1200, completion_tokens: 80, total_tokens: 1280 } },
    ]);
    await send('Explain the project');
    await waitFor('the user message', async () => (await feedText()).includes('Explain the project'));
    await waitFor('the reply streaming', async () => (await lastAssistantText()).includes('the plan'), 30000);
    await app.screenshot('31-reply-streaming');
    expect(await session().execute<string>(`return document.querySelector('[data-testid=composer-send]').getAttribute('title');`)).toBe('Stop');
    provider.release('first-reply');
    await waitForSettledReply('That is all for now.');
    expect(await session().execute<number>(`return document.querySelectorAll('.message-text strong').length;`)).toBeGreaterThan(0);
    expect(await session().texts('.chat-code-block .chat-code-actions button[title="Copy block"]')).toContain('Copy');
    await waitFor('the usage line', () => session().find('[data-testid=usage-line]'));
    await app.screenshot('32-reply-done');
    const firstTurn = provider.requests.filter((request) => request.turn);
    expect(JSON.stringify(firstTurn[0].body.messages)).toContain('Explain the project');

    // A read, then an edit that the user approves: the file changes on disk.
    provider.enqueue(toolCallsReply([{ id: 'call_read', name: 'workspace_read_files', args: { paths: ['src/app.ts'] } }], 'Let me look at the code.'));
    provider.enqueue(
      toolCallsReply([{ id: 'call_edit', name: 'files_make_edits', args: { edits: [{ path: 'src/app.ts', exact_text_to_replace: 'total = 1', replacement_text: 'total = 2' }] } }]),
    );
    provider.enqueue(textReply('The total is 2 now.'));
    await send('Bump the total');
    await waitFor('the read card', async () => (await session().texts('[data-testid=tool-strip] .tool-summary-text')).some((text) => text.includes('app.ts')), 30000);
    const approve = await waitFor('the approval bar', () => session().findByText('[data-testid=approval-row] button', 'Approve'), 30000);
    expect(await session().texts('[data-testid=approval-row] .approval-head')).toEqual(['Approval required']);
    // The bar opens when the edit is painted, before the core asks; the core's ask then names the file.
    await waitFor('the approval naming the file', async () => ((await session().texts('[data-testid=approval-row] .approval-body'))[0] ?? '').includes('app.ts'), 30000);
    await app.screenshot('33-approval-bar');
    await session().click(approve);
    await waitForSettledReply('The total is 2 now.');
    expect(readFileSync(join(folder, 'src/app.ts'), 'utf8')).toBe(ORIGINAL.replace('total = 1', 'total = 2'));
    await waitFor('the applied mutation row', async () => (await session().texts('[data-testid=mutation-row] .tool-mutation-label')).some((text) => text.startsWith('Applied 1 change')));
    await app.screenshot('34-edit-approved');

    // An edit the user rejects: nothing is written and the model hears it.
    provider.enqueue(toolCallsReply([{ id: 'call_read2', name: 'workspace_read_files', args: { paths: ['src/app.ts'] } }]));
    provider.enqueue(
      toolCallsReply([{ id: 'call_edit2', name: 'files_make_edits', args: { edits: [{ path: 'src/app.ts', exact_text_to_replace: 'name = "shop"', replacement_text: 'name = "store"' }] } }]),
    );
    provider.enqueue(textReply('Understood, I left the name alone.'));
    await send('Rename the shop');
    const reject = await waitFor('the second approval', () => session().findByText('[data-testid=approval-row] button', 'Reject'), 30000);
    await session().click(reject);
    await waitForSettledReply('I left the name alone.');
    expect(readFileSync(join(folder, 'src/app.ts'), 'utf8')).toContain('name = "shop"');
    const afterReject = provider.requests.filter((request) => request.turn).at(-1)!;
    expect(JSON.stringify(afterReject.body.messages)).toContain('User declined this file edit.');
    await app.screenshot('35-edit-rejected');

    // A question the user answers.
    provider.enqueue(
      toolCallsReply([
        {
          id: 'call_ask',
          name: 'user_ask_question',
          args: { questions: [{ id: 'colour', prompt: 'Which colour should the buttons be?', options: [{ id: 'blue', label: 'Blue (Recommended)' }, { id: 'green', label: 'Green' }] }] },
        },
      ]),
    );
    provider.enqueue(textReply('Blue it is.'));
    await send('Style the buttons');
    const option = await waitFor('the question card', () => session().findByText('[data-testid=question-card] .question-option', 'Blue (Recommended)'), 30000);
    await app.screenshot('36-question');
    await session().click(option);
    await session().click((await session().findByText('[data-testid=question-card] .question-submit', 'Submit'))!);
    await waitForSettledReply('Blue it is.');
    expect(JSON.stringify(provider.requests.filter((request) => request.turn).at(-1)!.body.messages)).toContain('Blue');
    await app.screenshot('37-question-answered');

    // A turn stopped mid-stream.
    provider.enqueue([{ text: 'Counting slowly: ' }, { forever: { text: 'one more, ', everyMs: 40 } }]);
    await send('Count for a while');
    await waitFor('the counting reply', async () => (await lastAssistantText()).includes('one more'), 30000);
    await app.screenshot('38-streaming-before-stop');
    await session().click((await waitFor('the stop button', () => session().find('[data-testid=composer-send][title="Stop"]')))!);
    await waitFor('the stopped turn', async () => (await feedText()).includes('Stopped by you.'), 30000);
    await waitFor('the composer idle', turnIdle, 15000);
    await app.screenshot('39-stopped');

    // One long tool cancelled on its own: the codebase research waits on its side call until it is
    // stopped, and the turn goes on.
    provider.enqueue(toolCallsReply([{ id: 'call_research', name: 'research_codebase', args: { queries: ['where is the checkout total computed?'] } }]));
    provider.enqueue(textReply('The research was stopped, so I will go on without it.'));
    provider.holdSideCalls(true);
    await send('Research the checkout');
    const stop = await waitFor('the research card', () => session().find('[data-testid=research-card] button[title="Stop this call"]'), 30000);
    await app.screenshot('40-research-running');
    await session().click(stop);
    await waitForSettledReply('go on without it', 60000);
    provider.holdSideCalls(false);
    expect(provider.releasedSideCalls()).toBeGreaterThan(0);
    await app.screenshot('41-research-cancelled');

    // The window reloads: the thread comes back from the brain store.
    await session().execute('window.__beforeReload = true; location.reload();');
    await waitFor('the reloaded page', async () => (await session().execute<boolean>('return window.__beforeReload !== true;').catch(() => false)) === true, 30000);
    await waitFor('the thread after the reload', async () => (await feedText()).includes('go on without it'), 30000);
    const reloaded = await feedText();
    for (const part of ['Explain the project', 'That is all for now.', 'Bump the total', 'Blue it is.', 'go on without it']) expect(reloaded).toContain(part);
    await app.screenshot('42-thread-after-reload');
  });
});
