// A new user's first minutes with a folder open: the start view no longer asks
// for a workspace once one is open, and a message written on several lines
// keeps its lines in the transcript and is shown as typed (no markdown); an
// answered question's row shows the answer, an approval given from the
// keyboard hands the focus back to the message box, and a turn with a queued
// follow-up can still be stopped.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';

import { connectEndpoint, openFolder, waitForSettledReply } from './harness/chatSteps';
import { textReply, toolCallsReply } from './harness/scriptedProvider';
import { chatSuite } from './harness/suite';
import { waitFor } from './harness/webdriver';

const suite = chatSuite('notes', { 'README.md': '# Notes\n' }, ['scripted-coder']);

afterEach(async (context) => {
  if (context.task.result?.state === 'fail' && suite.app) {
    await suite.app.screenshot('failure-first-message').catch(() => '');
    console.log('app log:', suite.app.log().slice(-4000));
  }
});

// WebDriver's Shift is a toggle: pressed before Enter and released after it.
const SHIFT_ENTER = '\uE008\uE007\uE008';

describe('the first message in a folder', () => {
  it('asks for no workspace once a folder is open and keeps the lines of a message', { timeout: 120000 }, async () => {
    const app = await suite.start();
    const { folder, provider } = suite;
    const session = app.session;
    const startText = () => session.execute<string>(`return document.querySelector('.provider-start')?.innerText ?? '';`);

    await openFolder(app, folder, 'notes');
    const shown = await waitFor('the provider start view', async () => {
      const text = await startText();
      return text.includes('SAFE') ? text : null;
    });
    expect(shown).not.toContain('Open a workspace to begin.');
    expect(shown).toContain('Agents run locally in SAFE mode by default; switch to YOLO when you want to live dangerously.');
    await app.screenshot('first-message-01-start-view-with-folder');

    await connectEndpoint(app, provider, 'scripted-coder');
    provider.enqueue(textReply('Noted.'));
    const box = await waitFor('the composer', () => session.find('[data-testid=composer-input]'));
    await session.click(box);
    await session.type(box, `First line: wc -l src/*.py${SHIFT_ENTER}second __init__ line${SHIFT_ENTER}third line *as typed*\uE007`);
    await waitForSettledReply(app, 'Noted.');
    const sent = provider.requests.filter((request) => request.turn).at(-1)!;
    expect(JSON.stringify(sent.body.messages)).toContain('First line: wc -l src/*.py\\nsecond __init__ line\\nthird line *as typed*');
    // Shown as typed: no asterisk or underscore read as emphasis.
    const shownMessage = await session.execute<string>(
      `const m = document.querySelectorAll('[data-testid=user-message] .message-user-text'); return m.length ? m[m.length - 1].innerText : '';`,
    );
    expect(shownMessage).toBe('First line: wc -l src/*.py\nsecond __init__ line\nthird line *as typed*');
    expect(await session.execute<number>(`return document.querySelectorAll('[data-testid=user-message] em, [data-testid=user-message] strong').length;`)).toBe(0);
    // The lines the message's text is drawn on, told apart by their tops.
    const drawnLines = await session.execute<number>(
      `const m = document.querySelectorAll('[data-testid=user-message] .message-user-text');
       const range = document.createRange();
       range.selectNodeContents(m[m.length - 1]);
       return new Set([...range.getClientRects()].map((rect) => Math.round(rect.top))).size;`,
    );
    expect(drawnLines).toBe(3);
    await app.screenshot('first-message-02-lines-kept');

    // A question answered: its row in the transcript (the batch, then the row, opened) tells what was chosen.
    provider.enqueue(
      toolCallsReply([
        {
          id: 'call_ask',
          name: 'user_ask_question',
          args: { questions: [{ id: 'tone', prompt: 'Which tone should the notes take?', options: [{ id: 'plain', label: 'Plain' }, { id: 'warm', label: 'Warm' }] }] },
        },
      ]),
    );
    provider.enqueue(textReply('Warm it is.'));
    await session.type(box, 'Tidy the notes\uE007');
    await session.click((await waitFor('the question card', () => session.findByText('[data-testid=question-card] .question-option', 'Warm'), 30000))!);
    await session.click((await session.findByText('[data-testid=question-card] .question-submit', 'Submit'))!);
    await waitForSettledReply(app, 'Warm it is.');
    const answeredRow = await waitFor('the answered question row', () => session.findByText('.tool-summary-text', 'Answered Question'));
    await session.click(answeredRow);
    await session.click((await waitFor('the question row', () => session.findByText('.tool-face-text', 'Answered Question')))!);
    const shownAnswer = await waitFor('the answer shown', async () => {
      const texts = await session.texts('.tool-result');
      return texts.find((text) => text.includes('Which tone')) ?? null;
    });
    expect(shownAnswer).toContain('Question: Which tone should the notes take?');
    expect(shownAnswer).toContain('Answer: Warm');
    await app.screenshot('first-message-03-question-answered');

    // An edit approved from the keyboard: the focus goes back to the message box.
    provider.enqueue(toolCallsReply([{ id: 'call_read', name: 'workspace_read_files', args: { paths: ['README.md'] } }]));
    provider.enqueue(
      toolCallsReply([{ id: 'call_edit', name: 'files_make_edits', args: { edits: [{ path: 'README.md', exact_text_to_replace: '# Notes', replacement_text: '# Warm notes' }] } }]),
    );
    provider.enqueue(textReply('Retitled.'));
    await session.type(box, 'Retitle the notes\uE007');
    const approve = await waitFor('the approval bar', () => session.findByText('[data-testid=approval-row] button', 'Approve'), 30000);
    await session.execute('arguments[0].focus();', approve);
    await session.type(approve, '\uE007');
    await waitForSettledReply(app, 'Retitled.');
    expect(readFileSync(join(folder, 'README.md'), 'utf8')).toBe('# Warm notes\n');
    expect(await session.execute<string>(`return document.activeElement?.getAttribute('data-testid') ?? document.activeElement?.tagName ?? '';`)).toBe('composer-input');
    await app.screenshot('first-message-04-focus-back-after-approval');

    // A follow-up queued behind a long reply: once its send-now window has passed, the button says
    // it stops the turn, and does.
    provider.enqueue([{ text: 'Counting slowly: ' }, { forever: { text: 'one more, ', everyMs: 40 } }]);
    await session.type(box, 'Count for a while\uE007');
    await waitFor('the counting reply', async () => (await session.execute<string>(`const b = document.querySelectorAll('[data-testid=assistant-block]'); return b.length ? b[b.length - 1].innerText : '';`)).includes('one more'), 30000);
    await session.type(box, 'And then stop\uE007');
    await waitFor('the queued follow-up', () => session.find('[data-testid=queued-row]'));
    const sendButton = () =>
      session.execute<{ title: string; stop: boolean }>(
        `const b = document.querySelector('[data-testid=composer-send]'); return { title: b.getAttribute('title'), stop: b.classList.contains('composer-stop') };`,
      );
    expect(await sendButton()).toEqual({ title: 'Send now', stop: false });
    const stopButton = await waitFor('the stop button after the send-now window', async () => ((await sendButton()).title === 'Stop' ? session.find('[data-testid=composer-send]') : null), 10000);
    expect((await sendButton()).stop).toBe(true);
    await app.screenshot('first-message-05-queued-then-stop');
    await session.click(stopButton);
    await waitFor('the stopped turn', async () => (await session.execute<string>(`return document.querySelector('[data-testid=thread-feed]')?.innerText ?? '';`)).includes('Stopped by you.'), 30000);
    expect(await session.execute<number>(`return document.querySelectorAll('[data-testid=queued-row]').length;`)).toBe(0);
  });
});
