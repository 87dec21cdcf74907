// Messages a phone queues while the desktop window does not listen, end to end: the real app with a
// project open and Remote Control on against the test broker, and a phone-sized chromium on the
// broker's Remote Control page. While the phone's turn runs, the window's page is held still (its web
// process stopped) and the phone queues two messages; then the page's process is killed and the window
// loads its page again. Both messages are shown queued at the desktop after the reload and go out one
// turn after another, in the order the phone sent them, each once. With a restart of the app between
// (the page held still, then the app quit), the two are kept across it and go out in order after it.
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';

import { freshDataHome, makeFolder, removeDataHome, type DataHome } from './harness/app';
import { startAppOutsideTheDriver, type AppOutsideTheDriver } from './harness/appOutsideTheDriver';
import { connectEndpoint, feedText, openFolder } from './harness/chatSteps';
import { startChromium, type Chromium } from './harness/chromium';
import { pageProcess, proc } from './harness/pageProcess';
import { startScriptedProvider, textReply, type ScriptedProvider } from './harness/scriptedProvider';
import { waitFor } from './harness/webdriver';
import { allowRemoteControl, phonePageDir, phoneProbes, startBroker, type RunningBroker } from './remote_phone_steps';

const MODEL = 'scripted-coder';

let provider: ScriptedProvider;
let broker: RunningBroker;
let home: DataHome;
let folder: string;
let app: AppOutsideTheDriver;
let phone: Chromium;
let env: Record<string, string>;
const killed = new Set<number>();

const { phoneMessages, phoneShows, connectionState } = phoneProbes(() => phone);
const js = <T>(script: string, ...args: unknown[]) => app.session.execute<T>(script, ...args);
const desktopQueued = () =>
  js<string[]>(`return [...document.querySelectorAll('[data-testid=desk-chat] [data-testid=queued-row] .composer-queued-preview')].map((node) => node.textContent.trim());`);

/** The last user message of each turn request the model got, in order. */
const askedInOrder = () =>
  provider.requests
    .filter((request) => request.turn)
    .map((request) => {
      const users = request.body.messages.filter((message: { role: string }) => message.role === 'user');
      const content = users.at(-1)?.content;
      return typeof content === 'string' ? content : JSON.stringify(content);
    });

async function typeOnPhone(text: string, button: string): Promise<void> {
  const composer = await phone.session.find('[data-testid=phone-composer]');
  await phone.session.click(composer);
  await phone.session.type(composer, text);
  await phone.clickText('[data-testid=phone-send]', button, `the ${button} button`);
  await waitFor(`"${text}" shown`, phoneShows('[data-testid=phone-message][data-role=user]', text));
}

const queuedOnPhone = async () => (await phoneMessages()).filter((message) => message.status === 'queued').map((message) => message.text);

/** Stops the page's web process: the window's page hears nothing until it is let go or killed. */
async function holdPage(): Promise<number> {
  const pid = await waitFor("the page's web process", async () => pageProcess(app, killed), 30000);
  process.kill(pid, 'SIGSTOP');
  return pid;
}

/** Kills the held page's process; once WebKit has ended the WebDriver session with it, drives the app through a new one. */
async function killPage(pid: number): Promise<void> {
  process.kill(pid, 'SIGKILL');
  killed.add(pid);
  await waitFor('the web process gone', async () => proc(pid) === null, 30000);
  await waitFor('the session ended with the page', async () => {
    try {
      await js('return true;');
      return false;
    } catch (error) {
      return String(error).includes('invalid session id');
    }
  }, 30000);
  await app.reattach();
}

async function openChatOnPhone(): Promise<void> {
  await phone.session.navigate(`${broker.origin}/remote`);
  await waitFor('the desktop in the picker', phoneShows('[data-testid=device-row]', 'Online'), 60000);
  await phone.clickText('[data-testid=device-row]', 'Online', 'the desktop row');
  await waitFor('the tunnel connected', async () => (await connectionState()) === 'connected', 30000);
  await waitFor('the project row', phoneShows('[data-testid=project-row]', 'shop'), 30000);
  await phone.clickText('[data-testid=project-row]', 'shop', 'the project row');
  await waitFor('the thread', () => phone.session.find('[data-testid=phone-composer]'), 30000);
}

beforeAll(async () => {
  provider = await startScriptedProvider([MODEL]);
  broker = await startBroker(phonePageDir);
  home = freshDataHome({ modelProvider: false });
  folder = makeFolder(home, 'shop', { 'src/app.ts': 'export const total = 1;\n', 'README.md': '# Shop\n' });
  env = {
    QUORVEX_REMOTE_BROKER_URL: broker.cliUrl,
    QUORVEX_REMOTE_REGISTRY_URL: broker.origin,
    QUORVEX_REMOTE_PAGE_URL: `${broker.origin}/remote`,
  };
  app = await startAppOutsideTheDriver(home, undefined, env);
  await openFolder(app, folder, 'shop');
  await connectEndpoint(app, provider, MODEL);
  await allowRemoteControl(app);
  phone = await startChromium('phone');
  await openChatOnPhone();
}, 240000);

afterEach(async (context) => {
  if (context.task.result?.state === 'fail') {
    const test = context.task.name.replace(/\W+/g, '-').slice(0, 40);
    await phone?.screenshot(`remote-phone-queue-kept-failure-phone-${test}`).catch(() => '');
    await app?.screenshot(`remote-phone-queue-kept-failure-desktop-${test}`).catch(() => '');
    console.log('app log:', app?.log().slice(-6000));
    console.log('broker log:', broker?.log().slice(-3000));
  }
});

afterAll(async () => {
  await phone?.stop();
  await app?.stop();
  await broker?.stop();
  await provider?.close();
  if (home) removeDataHome(home);
});

describe('messages a phone queues while the window does not listen', () => {
  it('are kept across the page\'s crash, shown queued after its reload and sent in order once the turn ends', { timeout: 240000 }, async () => {
    provider.enqueue([{ text: 'Starting the long answer. ' }, { gate: 'long' }, { text: 'Finished it.' }, { finish: 'stop' }]);
    await typeOnPhone('Write the long answer', 'Send');
    await waitFor('the reply streaming', phoneShows('[data-testid=phone-message][data-role=assistant]', 'Starting the long answer.'), 60000);
    await waitFor('the turn at the desktop', async () => (await feedText(app)).includes('Starting the long answer.'), 30000);

    const held = await holdPage();
    await typeOnPhone('Then name the shop', 'Queue');
    await typeOnPhone('And count the shelves', 'Queue');
    await waitFor('both queued on the phone', async () => (await queuedOnPhone()).length === 2, 30000);
    await phone.screenshot('remote-phone-queue-kept-01-queued-page-held');
    await killPage(held);

    await waitFor('both queued at the desktop after the reload', async () => (await desktopQueued()).length === 2, 60000);
    expect(await desktopQueued()).toEqual(['Then name the shop', 'And count the shelves']);
    await app.screenshot('remote-phone-queue-kept-02-desktop-reloaded');
    expect(askedInOrder().at(-1)).toBe('Write the long answer');

    provider.enqueue(textReply('Call it The Corner Shop.'));
    provider.enqueue(textReply('Seven shelves.'));
    provider.release('long');
    await waitFor('the second queued message answered', phoneShows('[data-testid=phone-message][data-role=assistant]', 'Seven shelves.'), 90000);
    await waitFor('nothing queued at the desktop', async () => (await desktopQueued()).length === 0, 30000);
    await waitFor('nothing queued on the phone', async () => (await queuedOnPhone()).length === 0, 30000);
    // Each once, in the order sent.
    expect(askedInOrder().slice(-3)).toEqual(['Write the long answer', 'Then name the shop', 'And count the shelves']);
    // The phone hears the reply on its own road: the window's feed draws it in its own time.
    const said = ['Write the long answer', 'Then name the shop', 'Call it The Corner Shop.', 'And count the shelves', 'Seven shelves.'];
    const feed = await waitFor('the second queued message answered at the desktop', async () => {
      const text = await feedText(app);
      return text.includes('Seven shelves.') ? text : null;
    }, 30000);
    const order = said.map((text) => feed.indexOf(text));
    expect(order.every((at) => at >= 0)).toBe(true);
    expect([...order].sort((a, b) => a - b)).toEqual(order);
    await phone.screenshot('remote-phone-queue-kept-03-answered');
  });

  it('are kept across a restart of the app and sent in order after it', { timeout: 300000 }, async () => {
    provider.enqueue([{ text: 'Checking the stock. ' }, { gate: 'stock' }, { text: 'All there.' }, { finish: 'stop' }]);
    await typeOnPhone('Check the stock', 'Send');
    await waitFor('the reply streaming', phoneShows('[data-testid=phone-message][data-role=assistant]', 'Checking the stock.'), 60000);
    await waitFor('the turn at the desktop', async () => (await feedText(app)).includes('Checking the stock.'), 30000);
    const asked = askedInOrder().length;

    const held = await holdPage();
    await typeOnPhone('Then total it', 'Queue');
    await typeOnPhone('And list the cups', 'Queue');
    await waitFor('both queued on the phone', async () => (await queuedOnPhone()).length === 2, 30000);
    // The held page is ended with the app; its turn is cut off by the quit.
    process.kill(held, 'SIGKILL');
    killed.add(held);
    await app.stop();
    provider.release('stock');

    provider.enqueue(textReply('The total is 1.'));
    provider.enqueue(textReply('Three cups.'));
    app = await startAppOutsideTheDriver(home, undefined, env);
    await waitFor('the second kept message answered at the desktop', async () => (await feedText(app)).includes('Three cups.'), 120000);
    await waitFor('nothing queued at the desktop', async () => (await desktopQueued()).length === 0, 30000);
    expect(askedInOrder().slice(asked)).toEqual(['Then total it', 'And list the cups']);
    const feed = await feedText(app);
    const order = ['Check the stock', 'Then total it', 'The total is 1.', 'And list the cups', 'Three cups.'].map((text) => feed.indexOf(text));
    expect(order.every((at) => at >= 0)).toBe(true);
    expect([...order].sort((a, b) => a - b)).toEqual(order);
    await app.screenshot('remote-phone-queue-kept-04-after-restart');
  });
});
