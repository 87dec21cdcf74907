// What the Remote Control end-to-end tests start: the test broker (which also
// serves the built page and keeps the device registry), and the desktop's
// switch that turns Remote Control on; the phone is harness/chromium. A phone
// test file keeps its whole stage (the scripted model, the broker, the app on
// a project with Remote Control on, and the phone) with keepPhoneSuite, and
// reads the phone page with phoneProbes.
import { spawn, type ChildProcess } from 'node:child_process';
import { join, resolve } from 'node:path';

import { afterAll, afterEach, beforeAll } from 'vitest';

import { appBinary, freshDataHome, makeFolder, removeDataHome, startApp, type DataHome, type RunningApp } from './harness/app';
import { connectEndpoint, openFolder } from './harness/chatSteps';
import { startChromium, type Chromium } from './harness/chromium';
import { startScriptedProvider, type ScriptedProvider } from './harness/scriptedProvider';
import { waitFor } from './harness/webdriver';

const here = new URL('.', import.meta.url).pathname;
const repoRoot = resolve(here, '../..');

export const brokerBinary = process.env.QUORVEX_TEST_BROKER || join(repoRoot, 'build', 'quorvex-test-broker');

export interface RunningBroker {
  port: number;
  origin: string;
  cliUrl: string;
  log(): string;
  stop(): Promise<void>;
}

export interface BrokerOptions {
  /** The port to listen on (a broker started again where one stopped, as after a restart); any free one when absent. */
  port?: number;
  /** The built page it serves. */
  staticDir?: string;
  /** A folder for its test CA and certificate: it serves wss:// and https:// with them. */
  tlsDir?: string;
  /** Answers every desktop's upgrade with this HTTP status (503, say). */
  refuseDesktops?: number;
}

/** Starts build/quorvex-test-broker (serving the built page from a folder); resolves once it prints its port. */
export async function startBroker(staticDir: string | BrokerOptions): Promise<RunningBroker> {
  const options: BrokerOptions = typeof staticDir === 'string' ? { staticDir } : staticDir;
  const args: string[] = [];
  if (options.port) args.push('--port', String(options.port));
  if (options.staticDir) args.push('--static', options.staticDir);
  if (options.tlsDir) args.push('--tls', options.tlsDir);
  if (options.refuseDesktops) args.push('--refuse-desktops', String(options.refuseDesktops));
  let output = '';
  const child: ChildProcess = spawn(brokerBinary, args, { stdio: ['pipe', 'pipe', 'pipe'] });
  child.stderr?.on('data', (chunk) => (output += chunk));
  const port = await new Promise<number>((resolvePort, reject) => {
    let seen = '';
    child.stdout?.on('data', (chunk) => {
      output += chunk;
      seen += chunk;
      const match = /listening (\d+)/.exec(seen);
      if (match) resolvePort(Number(match[1]));
    });
    child.once('exit', (code) => reject(new Error(`the test broker ended (${code}) before listening:\n${output}`)));
    child.once('error', reject);
  });
  const secure = Boolean(options.tlsDir);
  const origin = `${secure ? 'https' : 'http'}://127.0.0.1:${port}`;
  return {
    port,
    origin,
    cliUrl: `${secure ? 'wss' : 'ws'}://127.0.0.1:${port}/v1/tunnel/cli`,
    log: () => output,
    async stop() {
      if (child.exitCode !== null) return;
      const exited = new Promise((resolveExit) => child.once('exit', resolveExit));
      child.stdin?.end();
      child.kill('SIGTERM');
      await exited;
    },
  };
}

/** Turns Remote Control on from the header menu, as a person does, and waits until the desktop is online at the broker. */
export async function allowRemoteControl(desktop: RunningApp): Promise<void> {
  const session = desktop.session;
  await session.click(await waitFor('the brand menu button', () => session.find('.brand-button')));
  const box = await waitFor('the Remote Control switch', () => session.find('[data-testid=remote-control-switch] input[type=checkbox]'));
  await session.click(box);
  await waitFor(
    'the badge saying Remote Control is enabled',
    async () => (await session.texts('[data-testid=remote-control-badge]')).includes('Remote Control Enabled'),
    30000,
  );
}

/** The stage of a phone test file, once it is up. */
export interface PhoneStage {
  provider: ScriptedProvider;
  broker: RunningBroker;
  home: DataHome;
  /** The project "shop", open in the app. */
  folder: string;
  app: RunningApp;
  phone: Chromium;
}

/** The built page the brokers of the phone tests serve. */
export const phonePageDir = join(repoRoot, 'frontend', 'dist');

/** What a phone test file hears of its stage. */
export interface PhoneSuiteHooks {
  /** Called once the stage is up, before the first test. */
  started(stage: PhoneStage): void;
  /** The broker now, for a file that restarts it (the stage's first one when absent). */
  broker?(): RunningBroker | null;
}

/**
 * Before the file's first test: a scripted model, the broker serving the built page, the app with
 * the project "shop" (of `files`) open, the model connected and Remote Control on, and a
 * phone-sized chromium; `started` is handed the stage. After a failed test, screenshots of both
 * (named for the file) and the app's and broker's logs; after the last test everything is stopped.
 */
export function keepPhoneSuite(name: string, files: Record<string, string>, hooks: PhoneSuiteHooks): void {
  let stage: Partial<PhoneStage> = {};
  const brokerNow = () => (hooks.broker ? hooks.broker() : stage.broker) ?? null;
  beforeAll(async () => {
    stage.provider = await startScriptedProvider(['scripted-coder']);
    stage.broker = await startBroker(phonePageDir);
    stage.home = freshDataHome({ modelProvider: false });
    stage.folder = makeFolder(stage.home, 'shop', files);
    stage.app = await startApp(stage.home, appBinary, {
      QUORVEX_REMOTE_BROKER_URL: stage.broker.cliUrl,
      QUORVEX_REMOTE_REGISTRY_URL: stage.broker.origin,
      QUORVEX_REMOTE_PAGE_URL: `${stage.broker.origin}/remote`,
    });
    await openFolder(stage.app, stage.folder, 'shop');
    await connectEndpoint(stage.app, stage.provider, 'scripted-coder');
    await allowRemoteControl(stage.app);
    stage.phone = await startChromium('phone');
    hooks.started(stage as PhoneStage);
  }, 240000);

  afterEach(async (context) => {
    if (context.task.result?.state === 'fail') {
      const test = context.task.name.replace(/\W+/g, '-');
      await stage.phone?.screenshot(`${name}-failure-phone-${test}`).catch(() => '');
      await stage.app?.screenshot(`${name}-failure-desktop-${test}`).catch(() => '');
      console.log('app log:', stage.app?.log().slice(-5000));
      console.log('broker log:', brokerNow()?.log().slice(-3000));
    }
  });

  afterAll(async () => {
    await stage.phone?.stop();
    await stage.app?.stop();
    await brokerNow()?.stop();
    await stage.provider?.close();
    if (stage.home) removeDataHome(stage.home);
    stage = {};
  });
}

/** A message of the phone's thread as it shows. */
export interface ShownMessage {
  role: string;
  status: string;
  text: string;
}

/**
 * What the phone page shows (its thread's messages, whether a text shows under a selector, the tunnel's
 * state), and what a person does there: type a message and press the composer's button ("Send", or
 * "Queue" while a turn runs), and wait until no turn runs or waits.
 */
export function phoneProbes(phone: () => Chromium) {
  const phoneMessages = () =>
    phone().session.execute<ShownMessage[]>(
      // A message's text, without the line that a part of the page not loaded yet shows beside it.
      `return [...document.querySelectorAll('[data-testid=phone-message]')].map((node) => {
         const text = [...node.childNodes].filter((child) => !(child instanceof Element && child.matches('[data-testid=part-not-loaded]'))).map((child) => child.textContent).join('');
         return { role: node.dataset.role, status: node.dataset.status, text: text.trim() };
       });`,
    );
  const phoneShows = (css: string, text: string) => async () => (await phone().shownTexts(css)).some((shown) => shown.includes(text));
  return {
    phoneMessages,
    phoneShows,
    connectionState: () => phone().session.execute<string>(`return document.querySelector('[data-testid=connection-state]')?.dataset.state ?? '';`),
    async typeOnPhone(text: string, button = 'Send'): Promise<void> {
      const composer = await phone().session.find('[data-testid=phone-composer]');
      await phone().session.click(composer);
      await phone().session.type(composer, text);
      await phone().clickText('[data-testid=phone-send]', button, `the ${button} button`);
      await waitFor(`"${text}" shown`, phoneShows('[data-testid=phone-message][data-role=user]', text));
    },
    /** Waits until no turn runs on the phone: no Stop button, no "Working…", nothing streaming or queued. */
    async phoneIdle(what: string): Promise<void> {
      await waitFor(
        what,
        async () =>
          (await phone().shownTexts('[data-testid=phone-stop]')).length === 0 &&
          (await phone().shownTexts('[data-testid=phone-working]')).length === 0 &&
          (await phoneMessages()).every((message) => message.status !== 'streaming' && message.status !== 'queued'),
        90000,
      );
    },
  };
}
