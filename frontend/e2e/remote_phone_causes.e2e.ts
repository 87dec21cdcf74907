// What a phone says of what went wrong, end to end: the real app with a
// project open and Remote Control on against the test broker, and a
// phone-sized chromium on the broker's Remote Control page. A command that
// failed shows what it ran and its exit code, and an edit the model was not
// offered says it was refused and why, as the desktop's cards do, also after
// a reload. When the app quits while the phone's turn waits on an edit's
// approval and starts again, the phone, paired all along, says what the window
// says of the turn (cut off when the app quit; never that the user stopped
// it), below what the turn did; the file is unchanged, and the next message
// from the phone is answered.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';

import { appBinary, startApp, type RunningApp } from './harness/app';
import { feedText, folderBack } from './harness/chatSteps';
import type { Chromium } from './harness/chromium';
import { textReply, toolCallsReply, type ScriptedProvider } from './harness/scriptedProvider';
import { waitFor } from './harness/webdriver';
import { keepPhoneSuite, phoneProbes, type PhoneStage, type RunningBroker } from './remote_phone_steps';

const STATE = 'class CLIENT:\n    pass\n';
let stage: PhoneStage | null = null;
let provider: ScriptedProvider | null = null;
let broker: RunningBroker | null = null;
let folder = '';
let app: RunningApp | null = null;
let phone: Chromium | null = null;

keepPhoneSuite('remote-phone-causes', { 'h11/_state.py': STATE, 'h11/__init__.py': 'from h11._state import CLIENT\n' }, {
  started: (started) => {
    stage = started;
    ({ provider, broker, folder, app, phone } = started);
  },
});

const { phoneMessages, phoneShows, connectionState, typeOnPhone, phoneIdle } = phoneProbes(() => phone!);
const shownRows = async () => (await phoneMessages()).map((message) => [message.role, message.text]);
const turnOf = (rows: string[][], ask: string) => rows.slice(rows.findIndex(([role, text]) => role === 'user' && text === ask));

describe('a phone telling what went wrong', () => {
  it('opens the project', { timeout: 120000 }, async () => {
    await phone!.session.navigate(`${broker!.origin}/remote`);
    await waitFor('the desktop in the picker', phoneShows('[data-testid=device-row]', 'Online'), 30000);
    await phone!.clickText('[data-testid=device-row]', 'Online', 'the desktop row');
    await waitFor('the tunnel connected', async () => (await connectionState()) === 'connected', 30000);
    await phone!.clickText('[data-testid=project-row]', 'shop', 'the project row');
    await waitFor('the thread', () => phone!.session.find('[data-testid=phone-composer]'), 30000);
  });

  it('shows a failed command with what it ran and its exit code, and a refused edit with its reason', { timeout: 180000 }, async () => {
    provider!.enqueue(toolCallsReply([{ id: 'call_check', name: 'terminal_run', args: { command: 'test -f NOTES.md', purpose: 'check the notes' } }], 'Checking the notes.'));
    // An edit before the file was read in the turn: the model was not offered the edit tool.
    provider!.enqueue(
      toolCallsReply([{ id: 'call_blind', name: 'files_make_edits', args: { edits: [{ path: 'h11/_state.py', exact_text_to_replace: 'CLIENT', replacement_text: 'PEER' }] } }], 'Renaming blind.'),
    );
    provider!.enqueue(textReply('Nothing changed.'));
    await typeOnPhone('Check the notes, then rename');
    await waitFor('the answer', phoneShows('[data-testid=phone-message][data-role=assistant]', 'Nothing changed.'), 90000);
    await phoneIdle('the turn ended on the phone');
    // The tool rows, in the order they ran, each with its cause.
    const expected = [
      ['tool', 'Terminal failed: test -f NOTES.md · exit 1'],
      ['tool', 'Refused · The model asked for `files_make_edits`, a tool it was not given here; the call was refused.'],
    ];
    const toolRows = async () => turnOf(await shownRows(), 'Check the notes, then rename').filter(([role]) => role === 'tool');
    await waitFor('the causes on the phone', async () => JSON.stringify(await toolRows()) === JSON.stringify(expected), 30000).catch(() => null);
    expect(await toolRows()).toEqual(expected);
    await phone!.screenshot('remote-phone-causes-01-failed-and-refused');

    await phone!.session.refresh();
    await waitFor('the tunnel connected after the reload', async () => (await connectionState()) === 'connected', 60000);
    await waitFor('the thread after the reload', phoneShows('[data-testid=phone-message][data-role=assistant]', 'Nothing changed.'), 30000);
    expect(await toolRows()).toEqual(expected);
    expect(readFileSync(join(folder, 'h11/_state.py'), 'utf8')).toBe(STATE);
  });

  it('says a turn the app\'s quitting cut off was cut off, below what it did, and answers the next message', { timeout: 300000 }, async () => {
    provider!.enqueue(toolCallsReply([{ id: 'call_read', name: 'workspace_read_files', args: { paths: ['h11/_state.py'] } }], 'Reading the states.'));
    provider!.enqueue(
      toolCallsReply([{ id: 'call_rename', name: 'files_make_edits', args: { edits: [{ path: 'h11/_state.py', exact_text_to_replace: 'class CLIENT', replacement_text: 'class CLIENT_SIDE' }] } }], 'Renaming it.'),
    );
    await typeOnPhone('Rename the client state');
    await waitFor('the approval on the phone', phoneShows('[data-testid=phone-approval]', 'h11/_state.py'), 60000);

    // The app quits while the approval waits, and starts again on its data home; the phone stays on the chat.
    await app!.stop();
    await waitFor('the phone noticing the desktop gone', async () => (await connectionState()) !== 'connected', 60000);
    app = await startApp(stage!.home, appBinary, {
      QUORVEX_REMOTE_BROKER_URL: broker!.cliUrl,
      QUORVEX_REMOTE_REGISTRY_URL: broker!.origin,
      QUORVEX_REMOTE_PAGE_URL: `${broker!.origin}/remote`,
    });
    stage!.app = app;
    await folderBack(app, 'shop');
    // The window says how the quit ended the turn (cut off, or stopped when the app had time to stop it).
    const ended = await waitFor(
      'the desktop saying how the turn ended',
      async () => {
        const shown = await feedText(app!);
        return ['Cut off when the app quit.', 'Stopped when the app quit.'].find((line) => shown.includes(line)) ?? null;
      },
      60000,
    );
    await waitFor('the phone connected again', async () => (await connectionState()) === 'connected', 120000);

    // The round that waited on the approval is kept as well: its text, and its edit as not applied.
    const expected = [
      ['user', 'Rename the client state'],
      ['assistant', 'Reading the states.'],
      ['tool', 'Inspected: h11/_state.py'],
      ['assistant', 'Renaming it.'],
      ['tool', expect.stringMatching(/^Not applied · .+: h11\/_state\.py$/)],
      ['notice', ended],
    ];
    const cutOff = async () => {
      try {
        expect(turnOf(await shownRows(), 'Rename the client state')).toEqual(expected);
        return true;
      } catch {
        return null;
      }
    };
    await waitFor('the phone saying the turn was cut off', cutOff, 60000).catch(() => null);
    expect(turnOf(await shownRows(), 'Rename the client state')).toEqual(expected);
    expect(await phone!.shownTexts('[data-testid=phone-approval]')).toEqual([]);
    expect(await phone!.shownTexts('[data-testid=phone-stop]')).toEqual([]);
    expect(readFileSync(join(folder, 'h11/_state.py'), 'utf8')).toBe(STATE);
    await phone!.screenshot('remote-phone-causes-02-cut-off');

    // The same after a reload of the phone's page.
    await phone!.session.refresh();
    await waitFor('the tunnel connected after the reload', async () => (await connectionState()) === 'connected', 60000);
    await waitFor('the phone saying the turn was cut off after the reload', cutOff, 30000).catch(() => null);
    expect(turnOf(await shownRows(), 'Rename the client state')).toEqual(expected);

    // The next message from the phone is answered by the app that started again.
    provider!.enqueue(textReply('Back and listening.'));
    await typeOnPhone('Are you back?');
    await waitFor('the answer after the restart', phoneShows('[data-testid=phone-message][data-role=assistant]', 'Back and listening.'), 60000);
    await phoneIdle('the turn after the restart ended');
    expect((await shownRows()).filter(([role, text]) => role === 'notice' && text === 'Stopped by you.')).toEqual([]);
    await phone!.screenshot('remote-phone-causes-03-after-restart');
  });
});
