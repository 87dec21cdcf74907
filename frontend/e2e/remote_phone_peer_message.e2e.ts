// A message a local agent sends the desk chat through the peer server
// (POST /v1/message), end to end: the real app with a project open and Remote
// Control on against the test broker, and a phone-sized chromium on the
// broker's Remote Control page, open on the desk chat. The turn is the
// window's: the window shows the message and the reply as it streams, the
// phone mirrors it as it does a turn started at the desktop, the edit it asks
// for is answered on the phone, and the agent is answered with the reply; a
// stop from the phone stops it, and the agent is told so. A
// thread id the app has no chat for is refused with the reason, and nothing
// shows anywhere.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';

import { peerSession, type DataHome, type RunningApp } from './harness/app';
import { feedText } from './harness/chatSteps';
import type { Chromium } from './harness/chromium';
import { textReply, toolCallsReply, type ScriptedProvider } from './harness/scriptedProvider';
import { waitFor } from './harness/webdriver';
import { keepPhoneSuite, phoneProbes, type RunningBroker } from './remote_phone_steps';

const ORIGINAL = 'export const total = 1;\n';
let provider: ScriptedProvider | null = null;
let broker: RunningBroker | null = null;
let home: DataHome | null = null;
let folder = '';
let app: RunningApp | null = null;
let phone: Chromium | null = null;

keepPhoneSuite('remote-phone-peer-message', { 'src/app.ts': ORIGINAL, 'README.md': '# Shop\n' }, {
  started: (stage) => ({ provider, broker, home, folder, app, phone } = stage),
});

const { phoneMessages, phoneShows, connectionState, phoneIdle } = phoneProbes(() => phone!);
const deskChatId = () => app!.session.execute<string>(`return document.querySelector('[data-testid=desk-chat]')?.getAttribute('data-chat-id') ?? '';`);

/** A POST to the app's peer server with the session's token, as a local agent sends it. */
async function peerPost(path: string, body: Record<string, unknown>): Promise<{ status: number; body: Record<string, unknown> }> {
  const session = peerSession(home!);
  if (!session) throw new Error('the app published no peer session');
  const response = await fetch(`${session.baseUrl}${path}`, {
    method: 'POST',
    headers: { authorization: `Bearer ${session.token}`, 'content-type': 'application/json' },
    body: JSON.stringify(body),
  });
  return { status: response.status, body: (await response.json()) as Record<string, unknown> };
}

describe('a message to the desk chat from a local agent', () => {
  it('shows in the window and on the phone as it runs, asks the phone for its edit, and answers the agent', { timeout: 240000 }, async () => {
    await phone!.session.navigate(`${broker!.origin}/remote`);
    await waitFor('the desktop in the picker', phoneShows('[data-testid=device-row]', 'Online'), 30000);
    await phone!.clickText('[data-testid=device-row]', 'Online', 'the desktop row');
    await waitFor('the tunnel connected', async () => (await connectionState()) === 'connected', 30000);
    await phone!.clickText('[data-testid=project-row]', 'shop', 'the project row');
    await waitFor('the thread', () => phone!.session.find('[data-testid=phone-composer]'), 30000);
    const desk = await waitFor('the desk chat', async () => (await deskChatId()) || null, 30000);

    provider!.enqueue(toolCallsReply([{ id: 'call_read', name: 'workspace_read_files', args: { paths: ['src/app.ts'] } }], 'Reading the total.'));
    provider!.enqueue(
      toolCallsReply([{ id: 'call_edit', name: 'files_make_edits', args: { edits: [{ path: 'src/app.ts', exact_text_to_replace: 'total = 1', replacement_text: 'total = 2' }] } }], 'Bumping it.'),
    );
    provider!.enqueue([{ text: 'The total is 2 ' }, { gate: 'end' }, { text: 'now.' }, { finish: 'stop' }]);
    const answer = peerPost('/v1/message', { threadId: desk, message: 'Bump the total from the agent' });

    await waitFor('the message in the window', async () => (await feedText(app!)).includes('Bump the total from the agent'), 60000);
    await waitFor('the message on the phone', phoneShows('[data-testid=phone-message][data-role=user]', 'Bump the total from the agent'), 60000);
    await waitFor('the approval on the phone', phoneShows('[data-testid=phone-approval]', 'src/app.ts'), 60000);
    await phone!.screenshot('remote-phone-peer-message-01-approval');
    await phone!.clickText('[data-testid=phone-approval] button', 'Approve', 'the approve button');
    await waitFor('the reply streaming in the window', async () => (await feedText(app!)).includes('The total is 2'), 60000);
    await waitFor('the reply streaming on the phone', phoneShows('[data-testid=phone-message][data-role=assistant]', 'The total is 2'), 60000);
    expect(await phone!.shownTexts('[data-testid=phone-stop]')).toEqual(['Stop']);
    provider!.release('end');

    const answered = await answer;
    expect(answered.status).toBe(200);
    expect(answered.body.status).toBe('turn_complete');
    expect(answered.body.assistantText).toBe('The total is 2 now.');
    expect(readFileSync(join(folder, 'src/app.ts'), 'utf8')).toBe('export const total = 2;\n');
    await waitFor('the whole reply on the phone', phoneShows('[data-testid=phone-message][data-role=assistant]', 'The total is 2 now.'), 60000);
    await phoneIdle('the turn ended on the phone');
    await waitFor('the whole reply in the window', async () => (await feedText(app!)).includes('The total is 2 now.'), 60000);
    const shown = (await phoneMessages()).map((message) => message.text);
    expect(shown.filter((text) => text === 'Bump the total from the agent')).toHaveLength(1);
    expect(shown.filter((text) => text === 'The total is 2 now.')).toHaveLength(1);
    await phone!.screenshot('remote-phone-peer-message-02-answered');
  });

  it('is stopped from the phone as a turn begun at the desktop is, and the agent is told it was stopped', { timeout: 180000 }, async () => {
    const desk = await deskChatId();
    provider!.enqueue([{ text: 'Writing a long answer' }, { stall: true }]);
    const answer = peerPost('/v1/message', { threadId: desk, message: 'Write a long answer for the agent' });
    await waitFor('the message on the phone', phoneShows('[data-testid=phone-message][data-role=user]', 'Write a long answer for the agent'), 60000);
    await waitFor('the reply streaming on the phone', phoneShows('[data-testid=phone-message][data-role=assistant]', 'Writing a long answer'), 60000);
    await phone!.clickText('[data-testid=phone-stop]', 'Stop', 'the stop button');
    const answered = await answer;
    expect(answered.status).toBe(200);
    expect(answered.body).toMatchObject({ ok: false, threadId: desk, status: 'cancelled', error: 'Stopped by you.' });
    await waitFor('the stopped mark on the phone', phoneShows('[data-testid=phone-message][data-role=notice]', 'Stopped by you.'), 60000);
    await phoneIdle('the stopped turn ended on the phone');
    await waitFor('the stopped mark in the window', async () => (await feedText(app!)).includes('Stopped by you.'), 60000);
    await phone!.screenshot('remote-phone-peer-message-03-stopped');
  });

  it('refuses a thread id the app has no chat for, and nothing shows', { timeout: 120000 }, async () => {
    const before = await phoneMessages();
    const refused = await peerPost('/v1/message', { threadId: 'thread-made-up', message: 'Anyone there?' });
    expect(refused.status).toBe(404);
    expect(refused.body).toEqual({
      ok: false,
      error: 'Quorvex has no chat `thread-made-up`: send to a chat of the app (its threadId), or start one with /v1/oneshot.',
    });
    provider!.enqueue(textReply('A later answer.'));
    expect(await phoneMessages()).toEqual(before);
    expect(await feedText(app!)).not.toContain('Anyone there?');
  });
});
