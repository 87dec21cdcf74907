// What a chat turn leaves behind in the window, as a user finds it live, after
// a reload and after a restart: the card of a terminal command that failed, a
// created file that an undo removes again, terminal cards of two turns whose
// calls share the provider's id, the edit card's words while waiting, after a
// reject and after an undo, the partial reply of a stopped turn, and the change
// record of the agent's edits. The scripted model streams its tool-call
// arguments in small pieces, as real models do.
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

import { describe, expect, it } from 'vitest';

import type { RunningApp } from './harness/app';
import { connectEndpoint, feedText, folderBack, openFolder, send, waitForSettledReply } from './harness/chatSteps';
import { textReply, type Step } from './harness/scriptedProvider';
import { chatSuite, type ChatSuite } from './harness/suite';
import { waitFor } from './harness/webdriver';

const MODEL = 'scripted-coder';

/** A reply that calls tools, each call's arguments streamed in pieces of `piece` characters. */
function callsInPieces(calls: { id: string; name: string; args: Record<string, unknown> }[], piece = 5): Step[] {
  const steps: Step[] = [];
  calls.forEach((call, index) => {
    const json = JSON.stringify(call.args);
    steps.push({ toolCall: { index, id: call.id, name: call.name, arguments: json.slice(0, piece) } });
    for (let at = piece; at < json.length; at += piece) steps.push({ toolCall: { index, arguments: json.slice(at, at + piece) } });
  });
  steps.push({ finish: 'tool_calls' }, { usage: { prompt_tokens: 1500, completion_tokens: 60, total_tokens: 1560 } });
  return steps;
}

const js = <T>(app: RunningApp, script: string) => app.session.execute<T>(script);

async function startChat(suite: ChatSuite, name: string): Promise<RunningApp> {
  const app = await suite.start();
  await openFolder(app, suite.folder, name);
  await connectEndpoint(app, suite.provider, MODEL);
  return app;
}

/** After a restart: the window back on the folder by itself, its last chat shown. */
async function reopen(suite: ChatSuite, name: string, until: string): Promise<RunningApp> {
  const app = await suite.start();
  await folderBack(app, name);
  await waitFor(`"${until}" after the restart`, async () => (await feedText(app)).includes(until), 30000);
  return app;
}

async function reload(app: RunningApp, until: string) {
  await js(app, 'window.__beforeReload = true; location.reload();');
  await waitFor('the reloaded page', async () => (await js<boolean>(app, 'return window.__beforeReload !== true;').catch(() => false)) === true, 30000);
  await waitFor(`"${until}" after the reload`, async () => (await feedText(app)).includes(until), 30000);
}

/** The summary lines of the terminal strips in the feed, with their exit badges. */
const terminalStrips = (app: RunningApp) =>
  js<string[]>(app, `return Array.from(document.querySelectorAll('[data-testid=thread-feed] [data-testid=tool-strip]')).map((strip) => strip.querySelector('.tool-summary').textContent.trim());`);

describe('a terminal command that fails', () => {
  const suite = chatSuite('checks', { 'calc.py': 'def total(xs):\n    return sum(xs)\n' }, [MODEL]);

  it('keeps a card with its command, exit code and output, live, after a reload and after a restart', { timeout: 180000 }, async () => {
    const app = await startChat(suite, 'checks');
    suite.provider.enqueue(callsInPieces([{ id: 'call_pass', name: 'terminal_run', args: { command: 'echo all-good', purpose: 'check' } }]));
    suite.provider.enqueue(callsInPieces([{ id: 'call_fail', name: 'terminal_run', args: { command: 'echo "AssertionError: total" >&2; exit 3', purpose: 'run tests' } }]));
    suite.provider.enqueue(textReply('One check failed.'));
    await send(app, 'Run the checks');
    await waitForSettledReply(app, 'One check failed.', 60000);

    const expectFailedCard = async (when: string) => {
      // One strip per round live; the two runs of the turn share one strip when the turn is read back.
      const strips = await waitFor(`the failed command's card ${when}`, async () => {
        const found = await terminalStrips(app);
        return found.some((line) => line.includes('exit 3')) ? found : null;
      }, 15000);
      expect(strips.join('\n')).toContain('echo all-good');
      const index = strips.findIndex((line) => line.includes('exit 3'));
      expect(strips[index]).toContain('AssertionError');
      // The details draw after the click. A page still reading the chat back may draw the strip
      // again, folded: then it is opened again, as a person would.
      const details = await waitFor(`the failed run's details ${when}`, async () => {
        const shown = await js<string>(app, `return document.querySelector('[data-testid=terminal-run][data-failed=true]')?.innerText ?? '';`);
        if (shown) return shown;
        const failed = (await app.session.findAll('[data-testid=thread-feed] [data-testid=tool-strip] .tool-summary'))[index];
        if ((await app.session.execute<string | null>('return arguments[0].getAttribute("aria-expanded");', failed)) !== 'true') await app.session.click(failed);
        return null;
      });
      expect(details).toContain('Exit code 3');
      expect(details).toContain('AssertionError: total');
    };
    await expectFailedCard('live');
    await app.screenshot('50-failed-command-card');
    await reload(app, 'One check failed.');
    await expectFailedCard('after the reload');
    await app.screenshot('51-failed-command-after-reload');
  });

  it('shows the failed card again after a restart', { timeout: 120000 }, async () => {
    const app = await reopen(suite, 'checks', 'One check failed.');
    await waitFor('the failed card after the restart', async () => (await terminalStrips(app)).some((line) => line.includes('exit 3')));
    await app.screenshot('52-failed-command-after-restart');
  });
});

async function undoFromChangesPanel(app: RunningApp, path: string) {
  const chip = await waitFor('the changes chip', () => app.session.find('[data-testid=changes-chip]'), 20000);
  await app.session.click(chip);
  const undo = await waitFor(`the undo of ${path}`, () => app.session.find(`.changes-panel button[title="Undo latest change to ${path}"]`));
  await app.session.click(undo);
}

describe('terminal cards of two turns', () => {
  const suite = chatSuite('reuse', { 'run.sh': 'echo run\n' }, [MODEL]);

  it('stay apart when the provider reuses a tool-call id in a later turn, live and after a reload', { timeout: 120000 }, async () => {
    const app = await startChat(suite, 'reuse');
    suite.provider.enqueue(callsInPieces([{ id: 'call_0', name: 'terminal_run', args: { command: 'echo first-turn', purpose: 'one' } }]));
    suite.provider.enqueue(textReply('First done.'));
    await send(app, 'Run the first');
    await waitForSettledReply(app, 'First done.', 60000);
    suite.provider.enqueue(callsInPieces([{ id: 'call_0', name: 'terminal_run', args: { command: 'echo second-turn', purpose: 'two' } }]));
    suite.provider.enqueue(textReply('Second done.'));
    await send(app, 'Run the second');
    await waitForSettledReply(app, 'Second done.', 60000);
    const expectBoth = async (when: string) => {
      const strips = await waitFor(`both terminal cards ${when}`, async () => {
        const found = await terminalStrips(app);
        return found.length >= 2 ? found : null;
      }, 15000).catch(async () => terminalStrips(app));
      expect(strips.filter((line) => line.includes('first-turn')), when).toHaveLength(1);
      expect(strips.filter((line) => line.includes('second-turn')), when).toHaveLength(1);
      const blocks = await js<string[]>(app, `return Array.from(document.querySelectorAll('[data-testid=assistant-block]')).map((block) => block.innerText);`);
      expect(blocks[0], when).toContain('first-turn');
      expect(blocks[1], when).toContain('second-turn');
    };
    await expectBoth('live');
    await app.screenshot('54-reused-call-id');
    await reload(app, 'Second done.');
    await expectBoth('after the reload');
  });
});

/** The labels of the edit cards in the feed, in order. */
const editLabels = (app: RunningApp) => app.session.texts('[data-testid=thread-feed] [data-testid=mutation-row] .tool-mutation-label');

describe('the edit card', () => {
  const REPORT = 'def report(items):\n    return len(items)\n';
  const suite = chatSuite('report', { 'report.py': REPORT }, [MODEL]);
  const editCall = (id: string, from: string, to: string) =>
    callsInPieces([{ id, name: 'files_make_edits', args: { edits: [{ path: 'report.py', exact_text_to_replace: from, replacement_text: to }] } }]);
  const readCall = (id: string) => callsInPieces([{ id, name: 'workspace_read_files', args: { paths: ['report.py'] } }]);

  it('says it waits for approval, that it was applied and then undone, and that a rejected edit changed nothing', { timeout: 180000 }, async () => {
    const app = await startChat(suite, 'report');
    suite.provider.enqueue(readCall('call_read'));
    suite.provider.enqueue(editCall('call_edit', 'len(items)', 'sum(items)'));
    suite.provider.enqueue(textReply('Now it sums.'));
    await send(app, 'Sum the items');
    const approve = await waitFor('the approval bar', () => app.session.findByText('[data-testid=approval-row] button', 'Approve'), 30000);
    await waitFor('the waiting card', async () => (await editLabels(app)).includes('Waiting for your approval'), 15000);
    await app.screenshot('55-edit-waiting-for-approval');
    await app.session.click(approve);
    await waitForSettledReply(app, 'Now it sums.', 60000);
    expect(readFileSync(join(suite.folder, 'report.py'), 'utf8')).toContain('sum(items)');
    await waitFor('the applied card', async () => (await editLabels(app)).includes('Applied 1 change across 1 file'), 15000);

    await undoFromChangesPanel(app, '/report.py');
    await waitFor('the file restored', async () => readFileSync(join(suite.folder, 'report.py'), 'utf8') === REPORT, 15000);
    await waitFor('the undone card', async () => (await editLabels(app)).includes('Applied 1 change across 1 file · undone'), 15000);
    await app.screenshot('56-edit-undone');

    suite.provider.enqueue(readCall('call_read2'));
    suite.provider.enqueue(editCall('call_edit2', 'def report', 'def summary'));
    suite.provider.enqueue(textReply('I left it as it was.'));
    await send(app, 'Rename the function');
    const reject = await waitFor('the second approval', () => app.session.findByText('[data-testid=approval-row] button', 'Reject'), 30000);
    await app.session.click(reject);
    await waitForSettledReply(app, 'I left it as it was.', 60000);
    expect(readFileSync(join(suite.folder, 'report.py'), 'utf8')).toBe(REPORT);
    await waitFor('the rejected card', async () => (await editLabels(app)).at(-1) === 'Rejected by you · nothing was changed', 15000);
    await app.screenshot('57-edit-rejected');
    expect((await editLabels(app)).some((label) => label.includes('failed'))).toBe(false);
  });
});

describe('a turn the user stops', () => {
  const suite = chatSuite('counting', { 'count.py': 'print(1)\n' }, [MODEL]);

  it('keeps the partial reply with the stop notice after it, live and after a reload', { timeout: 120000 }, async () => {
    const app = await startChat(suite, 'counting');
    suite.provider.enqueue([{ text: 'Counting slowly: ' }, { forever: { text: 'one more, ', everyMs: 40 } }]);
    await send(app, 'Count for a while');
    await waitFor('the counting reply', async () => (await js<string>(app, `const b = document.querySelectorAll('[data-testid=assistant-block]'); return b.length ? b[b.length - 1].innerText : '';`)).includes('one more'), 30000);
    await app.session.click((await waitFor('the stop button', () => app.session.find('[data-testid=composer-send][title="Stop"]')))!);
    const stoppedBlock = () =>
      js<{ text: string; notice: boolean; after: boolean }>(
        app,
        `const blocks = document.querySelectorAll('[data-testid=assistant-block]'); const block = blocks[blocks.length - 1];
         if (!block) return { text: '', notice: false, after: false };
         const notice = block.querySelector('.message-stopped'); const reply = block.querySelector('.message-text');
         return { text: block.innerText, notice: Boolean(notice), after: Boolean(notice && reply && (reply.compareDocumentPosition(notice) & Node.DOCUMENT_POSITION_FOLLOWING)) };`,
      );
    const expectPartial = async (when: string) => {
      const block = await waitFor(`the stopped turn ${when}`, async () => {
        const found = await stoppedBlock();
        return found.notice && found.text.includes('Counting slowly') ? found : null;
      }, 30000);
      expect(block.text, when).toContain('one more');
      expect(block.text, when).toContain('Stopped by you.');
      expect(block.after, when).toBe(true);
    };
    await expectPartial('live');
    await app.screenshot('58-stopped-keeps-partial-reply');
    await reload(app, 'Count for a while');
    await expectPartial('after the reload');
    await app.screenshot('59-stopped-after-reload');
  });
});

describe('the change record of the agent\'s edits', () => {
  const LEDGER = 'def balance(rows):\n    return 0\n';
  const suite = chatSuite('books', { 'ledger.py': LEDGER }, [MODEL]);

  it('comes back from the ledger after a reload and after a restart, and its undo still works', { timeout: 180000 }, async () => {
    let app = await startChat(suite, 'books');
    suite.provider.enqueue(callsInPieces([{ id: 'call_read', name: 'workspace_read_files', args: { paths: ['ledger.py'] } }]));
    suite.provider.enqueue(
      callsInPieces([{ id: 'call_edit', name: 'files_make_edits', args: { edits: [{ path: 'ledger.py', exact_text_to_replace: 'return 0', replacement_text: 'return sum(rows)' }] } }]),
    );
    suite.provider.enqueue(callsInPieces([{ id: 'call_new', name: 'files_create_new', args: { path: 'notes.md', content: '# Notes\n\nBalance sums the rows.\n' } }]));
    suite.provider.enqueue(textReply('Balance sums now, and I left notes.'));
    await send(app, 'Make balance sum the rows and leave a note');
    const approve = await waitFor('the approval bar', () => app.session.findByText('[data-testid=approval-row] button', 'Approve'), 30000);
    await app.session.click(approve);
    await waitForSettledReply(app, 'I left notes.', 60000);
    const chipText = () => js<string>(app, `return document.querySelector('[data-testid=changes-chip]')?.textContent ?? '';`);
    await waitFor('the changes chip', async () => (await chipText()).startsWith('2 Changed'), 15000);

    await reload(app, 'I left notes.');
    await waitFor('the changes chip after the reload', async () => (await chipText()).startsWith('2 Changed'), 20000);
    await app.session.click(await app.session.find('[data-testid=changes-chip]'));
    const listed = await waitFor('the changelog', async () => {
      const paths = await app.session.texts('.changes-panel .changes-path');
      return paths.length === 2 ? paths : null;
    });
    expect(listed.sort()).toEqual(['/ledger.py', '/notes.md']);
    await app.screenshot('60-change-record-after-reload');

    // A quit and a new start: the folder is back by itself, and so is its change record.
    const chip = await chipText();
    await app.stop();
    app = await suite.start();
    await folderBack(app, 'books');
    await waitFor('the changes chip after the restart', async () => (await chipText()) === chip, 30000);
    await app.session.click(await app.session.find('[data-testid=changes-chip]'));
    await app.screenshot('60-change-record-after-restart');

    await app.session.click(await waitFor('the undo of the edit', () => app.session.find('.changes-panel button[title="Undo latest change to /ledger.py"]')));
    await waitFor('the edit undone on disk', async () => readFileSync(join(suite.folder, 'ledger.py'), 'utf8') === LEDGER, 15000);
    await app.session.click(await waitFor('the undo of the new file', () => app.session.find('.changes-panel button[title="Undo latest change to /notes.md"]')));
    await waitFor('the created file removed, not emptied', async () => !existsSync(join(suite.folder, 'notes.md')), 15000);
    await waitFor('no changes left', async () => (await chipText()) === '', 15000);
    await app.screenshot('61-change-record-undone-after-reload');
  });
});
