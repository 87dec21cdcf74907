// Driving the desktop from a phone, end to end: the real app with a project
// open and Remote Control turned on against the test broker, and a
// phone-sized chromium on the broker's Remote Control page. The phone finds
// the desktop, opens its tunnel, picks the project, sends a message, approves
// the edit the scripted model asks for, and sees the answer (the file changes
// on the desktop's disk); then answers a question the turn asks. A long reply
// shows as markdown, and the approval that follows it comes into view above
// the composer with its buttons in reach. The phone's
// page runs under the browser edition's content security policy, which the
// broker serves it with, and the console reports nothing blocked by it.
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';

import { appBinary, freshDataHome, makeFolder, removeDataHome, startApp, type DataHome, type RunningApp } from './harness/app';
import { connectEndpoint, openFolder } from './harness/chatSteps';
import { startChromium, type Chromium } from './harness/chromium';
import { startScriptedProvider, textReply, toolCallsReply, type ScriptedProvider } from './harness/scriptedProvider';
import { waitFor } from './harness/webdriver';
import { allowRemoteControl, startBroker, type RunningBroker } from './remote_phone_steps';

const ORIGINAL = 'export const total = 1;\n';
const frontendDir = resolve(new URL('.', import.meta.url).pathname, '..');
const distDir = join(frontendDir, 'dist');
let provider: ScriptedProvider | null = null;
let broker: RunningBroker | null = null;
let home: DataHome | null = null;
let app: RunningApp | null = null;
let phone: Chromium | null = null;

beforeAll(async () => {
  provider = await startScriptedProvider(['scripted-coder']);
  broker = await startBroker(distDir);
});

afterEach(async (context) => {
  if (context.task.result?.state === 'fail') {
    await phone?.screenshot('remote-phone-failure-phone').catch(() => '');
    await app?.screenshot('remote-phone-failure-desktop').catch(() => '');
    console.log('app log:', app?.log().slice(-5000));
    console.log('broker log:', broker?.log().slice(-3000));
  }
  await phone?.stop();
  phone = null;
  await app?.stop();
  app = null;
});

afterAll(async () => {
  await broker?.stop();
  await provider?.close();
  if (home) removeDataHome(home);
});

const LONG_REPLY = [
  'Here is how `total` works, in **bold words** first.',
  '',
  ...Array.from({ length: 40 }, (_, index) => `- Step ${index + 1} of the walk`),
  '',
  'Read [the docs](https://example.com/docs) or [a script link](javascript:window.__pwned=true).',
  '',
  '<img src="x" onerror="window.__pwned=true"> <b>raw bold</b>',
].join('\n');

interface ReplyDrawing {
  code: string[];
  strong: string[];
  items: number;
  text: string;
  links: { href: string; target: string; text: string }[];
  images: number;
  raw: number;
  pwned: boolean;
  user: string;
}

const READ_REPLY_DRAWING = `
  const reply = [...document.querySelectorAll('[data-testid=phone-message][data-role=assistant]')].find((node) => node.textContent.includes('Step 40'));
  const user = [...document.querySelectorAll('[data-testid=phone-message][data-role=user]')].find((node) => node.textContent.includes('Explain'));
  if (!reply || !user) return null;
  return {
    code: [...reply.querySelectorAll('code')].map((node) => node.textContent),
    strong: [...reply.querySelectorAll('strong')].map((node) => node.textContent),
    items: reply.querySelectorAll('li').length,
    text: reply.textContent,
    links: [...reply.querySelectorAll('a')].map((node) => ({ href: node.getAttribute('href'), target: node.getAttribute('target'), text: node.textContent })),
    images: reply.querySelectorAll('img').length,
    raw: reply.querySelectorAll('b').length,
    pwned: window.__pwned === true,
    user: user.querySelector('.rcp-message-text').textContent,
  };`;

interface ButtonReach {
  text: string;
  onScreen: boolean;
  hit: boolean;
}

/** Each approval button: wholly within the screen, and the element at its centre is the button itself. */
const READ_APPROVAL_REACH = `
  const card = document.querySelector('[data-testid=phone-approval]');
  if (!card) return [];
  return [...card.querySelectorAll('button')].map((button) => {
    const box = button.getBoundingClientRect();
    const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
    return { text: button.textContent, onScreen: box.top >= 0 && box.bottom <= window.innerHeight, hit: hit !== null && (hit === button || button.contains(hit)) };
  });`;

const phoneShows = (css: string, text: string) => async () => (await phone!.shownTexts(css)).some((shown) => shown.includes(text));

describe('Remote Control from a phone', () => {
  it('finds the desktop, opens its project, sends a message, approves the edit, sees the answer and answers a question', { timeout: 240000 }, async () => {
    home = freshDataHome({ modelProvider: false });
    const folder = makeFolder(home, 'shop', { 'src/app.ts': ORIGINAL, 'README.md': '# Shop\n' });
    app = await startApp(home, appBinary, {
      QUORVEX_REMOTE_BROKER_URL: broker!.cliUrl,
      QUORVEX_REMOTE_REGISTRY_URL: broker!.origin,
      QUORVEX_REMOTE_PAGE_URL: `${broker!.origin}/remote`,
    });
    await openFolder(app, folder, 'shop');
    await connectEndpoint(app, provider!, 'scripted-coder');
    await allowRemoteControl(app);
    await app.screenshot('remote-phone-01-desktop-enabled');

    // The phone page comes with the browser edition's policy.
    const policy = JSON.parse(readFileSync(join(distDir, 'page-policy.json'), 'utf8')).webEditionPolicy;
    expect((await fetch(`${broker!.origin}/remote`)).headers.get('content-security-policy')).toBe(policy);

    // The picker lists the desktop the registry holds.
    phone = await startChromium('phone');
    await phone.session.navigate(`${broker!.origin}/remote`);
    await waitFor('the desktop in the picker', phoneShows('[data-testid=device-row]', 'Online'), 30000);
    await phone.screenshot('remote-phone-02-picker');
    await phone.clickText('[data-testid=device-row]', 'Online', 'the desktop row');

    // Its tunnel view: connected, with the project open on the desktop.
    await waitFor('the tunnel connected', async () => (await phone!.session.execute<string>(`return document.querySelector('[data-testid=connection-state]')?.dataset.state ?? '';`)) === 'connected', 30000);
    await waitFor('the project', phoneShows('[data-testid=project-row]', 'shop'), 30000);
    await phone.screenshot('remote-phone-03-projects');
    await phone.clickText('[data-testid=project-row]', 'shop', 'the project row');
    await waitFor('the thread', () => phone!.session.find('[data-testid=phone-composer]'), 30000);

    // A long reply in markdown: drawn as the desktop draws it, raw HTML and script links left out;
    // the user's own message stays as typed.
    provider!.enqueue(textReply(LONG_REPLY));
    const asked = 'Explain `total` and **why**';
    await phone.session.click(await phone.session.find('[data-testid=phone-composer]'));
    await phone.session.type(await phone.session.find('[data-testid=phone-composer]'), asked);
    await phone.clickText('[data-testid=phone-send]', 'Send', 'the send button');
    await waitFor('the long reply', phoneShows('[data-testid=phone-message][data-role=assistant]', 'Step 40 of the walk'), 60000);
    const drawn = await waitFor('the reply drawn as markdown', async () => {
      const shown = await phone!.session.execute<ReplyDrawing | null>(READ_REPLY_DRAWING);
      return shown && shown.code.length > 0 ? shown : null;
    });
    expect(drawn.code).toContain('total');
    expect(drawn.strong).toContain('bold words');
    expect(drawn.items).toBe(40);
    expect(drawn.text).not.toContain('`');
    expect(drawn.text).not.toContain('**');
    expect(drawn.links).toEqual([{ href: 'https://example.com/docs', target: '_blank', text: 'the docs' }]);
    expect(drawn.text).toContain('a script link');
    expect(drawn.images + drawn.raw).toBe(0);
    expect(drawn.pwned).toBe(false);
    expect(drawn.user).toBe(asked);
    await phone.screenshot('remote-phone-04a-markdown');

    // A message whose turn reads the file and asks to edit it.
    provider!.enqueue(toolCallsReply([{ id: 'call_read', name: 'workspace_read_files', args: { paths: ['src/app.ts'] } }], 'Let me look at the code.'));
    provider!.enqueue(
      toolCallsReply([{ id: 'call_edit', name: 'files_make_edits', args: { edits: [{ path: 'src/app.ts', exact_text_to_replace: 'total = 1', replacement_text: 'total = 2' }] } }]),
    );
    provider!.enqueue(textReply('The total is 2 now.'));
    const composer = await phone.session.find('[data-testid=phone-composer]');
    await phone.session.click(composer);
    await phone.session.type(composer, 'Bump the total');
    await phone.clickText('[data-testid=phone-send]', 'Send', 'the send button');
    await waitFor('the sent message', phoneShows('[data-testid=phone-message][data-role=user]', 'Bump the total'));

    // The approval reaches the phone; the phone approves it.
    await waitFor('the approval on the phone', phoneShows('[data-testid=phone-approval]', 'src/app.ts'), 60000);
    // The edit's row says it waits for the user, as the desktop's card does.
    await waitFor('the edit row waiting', phoneShows('[data-testid=phone-message][data-role=tool]', 'Waiting for your approval: src/app.ts'), 15000);
    // Below the long feed the card comes into view above the composer, its buttons wholly on the
    // screen and nothing over them: a tap on "Reject" lands on "Reject".
    const buttons = await waitFor('the approval buttons in reach', async () => {
      const found = await phone!.session.execute<ButtonReach[]>(READ_APPROVAL_REACH);
      return found.length === 2 && found.every((button) => button.onScreen && button.hit) ? found : null;
    }, 10000).catch(async () => phone!.session.execute<ButtonReach[]>(READ_APPROVAL_REACH));
    expect(buttons).toEqual([
      { text: 'Approve', onScreen: true, hit: true },
      { text: 'Reject', onScreen: true, hit: true },
    ]);
    await phone.screenshot('remote-phone-04-approval');
    expect(readFileSync(join(folder, 'src/app.ts'), 'utf8')).toBe(ORIGINAL);
    await phone.clickText('[data-testid=phone-approval] button', 'Approve', 'the approve button');

    // The answer arrives and the file changed on the desktop.
    await waitFor('the answer on the phone', phoneShows('[data-testid=phone-message][data-role=assistant]', 'The total is 2 now.'), 60000);
    await waitFor('the approval gone', async () => (await phone!.shownTexts('[data-testid=phone-approval]')).length === 0);
    expect(readFileSync(join(folder, 'src/app.ts'), 'utf8')).toBe('export const total = 2;\n');
    await phone.screenshot('remote-phone-05-answer');
    const turn = provider!.requests.filter((request) => request.turn);
    expect(turn.some((request) => JSON.stringify(request.body.messages).includes('Bump the total'))).toBe(true);

    // A question the turn asks reaches the phone and is answered there.
    provider!.enqueue(
      toolCallsReply([
        {
          id: 'call_ask',
          name: 'user_ask_question',
          args: { questions: [{ id: 'colour', prompt: 'Which colour should the buttons be?', options: [{ id: 'blue', label: 'Blue' }, { id: 'green', label: 'Green' }] }] },
        },
      ]),
    );
    provider!.enqueue(textReply('Green it is.'));
    await phone.session.type(await phone.session.find('[data-testid=phone-composer]'), 'Style the buttons');
    await phone.clickText('[data-testid=phone-send]', 'Send', 'the send button');
    await waitFor('the question on the phone', phoneShows('[data-testid=phone-question]', 'Which colour should the buttons be?'), 60000);
    await phone.clickText('[data-testid=phone-question] button', 'Green', 'the Green option');
    await phone.screenshot('remote-phone-06-question');
    await phone.clickText('[data-testid=phone-question] button', 'Submit', 'the submit button');
    await waitFor('the second answer', phoneShows('[data-testid=phone-message][data-role=assistant]', 'Green it is.'), 60000);
    expect(JSON.stringify(provider!.requests.filter((request) => request.turn).at(-1)!.body.messages)).toContain('green');
    await phone.screenshot('remote-phone-07-question-answered');
    await app.screenshot('remote-phone-08-desktop-after');
    expect(await phone.policyViolations()).toEqual([]);
  });
});
