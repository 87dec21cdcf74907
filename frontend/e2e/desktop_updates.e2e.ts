// Updates and feedback in the real window, against the maker's services on
// 127.0.0.1: the update strip's verdicts from the policy and the updater,
// "Update now" without a package (the download page opens), packages refused
// with the reason shown in the strip (a signature that does not verify, an
// older signed release offered as the new one, a signature naming no version,
// plain http to another address; the running executable untouched) and one
// that verifies (installed in place of the running executable, which then
// starts again), and the feedback form posting to the web service. Packages are
// signed in the test with a key of its own, handed to the app as its update key;
// the test's signer writes what minisign itself writes.
// The app runs from a name of its own in the data home (a hard link to the
// build), so an install replaces that name and never the build.
import { execFileSync } from 'node:child_process';
import { copyFileSync, existsSync, linkSync, mkdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it, onTestFinished } from 'vitest';

import { appBinary, appProgram, startApp, type RunningApp } from './harness/app';
import { openOrFindFolder } from './harness/chatSteps';
import { refusedPort } from './harness/listeningPorts';
import { startMakerServices, type MakerServices } from './harness/makerServices';
import { generateMinisignKey, minisignKeyFromSecretKeyFile } from './harness/minisign';
import { appSuite } from './harness/suite';
import { waitFor } from './harness/webdriver';

const suite = appSuite('update-desk', { 'README.md': '# Update desk\n' }, { removeHome: true });

const RUNNING_VERSION = '0.4.79';
// The first periodic check runs 12 seconds after the window starts; these waits only bound a hang.
const CHECK_WAIT_MS = 60000;

let services: MakerServices;
const updateKey = generateMinisignKey();
const otherKey = generateMinisignKey();

beforeAll(async () => {
  services = await startMakerServices();
});
afterAll(async () => {
  await services?.close();
});

/** Which file a path names and its state: an install puts a new file in its place. */
const fileIdentity = (path: string) => {
  const stat = statSync(path);
  return `${stat.dev}:${stat.ino}:${stat.size}:${stat.mtimeMs}`;
};

/** The updater's name for this machine's platform in a release manifest. */
function platformKey(): string {
  const arch = { x64: 'x86_64', arm64: 'aarch64', ia32: 'x86', arm: 'arm' }[process.arch as string] ?? process.arch;
  return `linux-${arch}`;
}

function manifest(version: string, packageName: string, signature: string, url = `${services.base}/packages/${packageName}`): Record<string, unknown> {
  return {
    version,
    notes: 'Sharper diffs.',
    pub_date: '2026-12-20T09:00:00Z',
    platforms: { [platformKey()]: { url, signature } },
  };
}

interface Run {
  app: RunningApp;
  /** The name the app runs from (the launcher runs it in its place): what an install replaces. */
  executable: string;
  /** The addresses the system's opener was asked to open, in order. */
  opened(): string[];
}

/**
 * Starts the build under a name of its own with the maker's services, the test's update key and a stand-in for
 * the system's opener (`xdg-open` on the app's search path, noting each address it is given).
 */
async function startUpdatingApp(name: string): Promise<Run> {
  const folder = join(suite.home.root, name);
  const bin = join(folder, 'bin');
  mkdirSync(bin, { recursive: true });
  // Names of the app's own for the build's launcher and app (copies only across file systems): an
  // install puts a new file under the app's name and leaves the build's files as they are.
  const launcher = join(folder, 'quorvex');
  const executable = join(folder, 'quorvex-app');
  for (const [from, to] of [[appBinary, launcher], [appProgram, executable]]) {
    try {
      linkSync(from, to);
    } catch {
      copyFileSync(from, to);
    }
  }
  const openedFile = join(folder, 'opened.txt');
  writeFileSync(openedFile, '');
  writeFileSync(join(bin, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$1" >> '${openedFile}'\n`, { mode: 0o755 });
  const app = await startApp(suite.home, launcher, {
    QUORVEX_WEB_SERVICE_URL: services.base,
    QUORVEX_UPDATE_ENDPOINT: services.base,
    QUORVEX_UPDATE_PUBLIC_KEY: updateKey.publicKeyBase64,
    QUORVEX_ANALYTICS_URL: services.base,
    PATH: `${bin}:${process.env.PATH ?? '/usr/bin:/bin'}`,
  });
  suite.app = app;
  return { app, executable, opened: () => readFileSync(openedFile, 'utf8').split('\n').filter(Boolean) };
}

/** The folder open: through the dialog at the file's first start, back by itself at a later one. */
const openFolder = (app: RunningApp) => openOrFindFolder(app, suite.folder, 'update-desk');

interface StripView {
  tone: string;
  texts: string[];
}

/** The update strip's tone and its texts in order; null when none shows. */
const strip = (app: RunningApp) =>
  app.session.execute<StripView | null>(
    `const bar = document.querySelector('.update-strip');
     if (!bar) return null;
     const parts = bar.querySelectorAll('.update-strip-eyebrow, .update-strip-text, .update-strip-second, .update-strip-action, .update-strip-dismiss');
     return { tone: bar.dataset.tone, texts: Array.from(parts).map((part) => part.textContent.trim()) };`,
  );

const stripShows = (app: RunningApp, what: string, expected: StripView) =>
  waitFor(
    what,
    async () => {
      const shown = await strip(app);
      return shown && JSON.stringify(shown) === JSON.stringify(expected) ? shown : null;
    },
    CHECK_WAIT_MS,
  );

/** The menus the window's menu bar shows open: visible windows placed below its top edge, by their left edge. */
function openMenus(): number[] {
  const ids = execFileSync('xdotool', ['search', '--onlyvisible', '--name', '.*'], { encoding: 'utf8' }).trim().split(/\s+/);
  const menus: number[] = [];
  for (const id of ids) {
    const geometry = execFileSync('xdotool', ['getwindowgeometry', '--shell', id], { encoding: 'utf8' });
    const value = (name: string) => Number(new RegExp(`^${name}=(-?\\d+)$`, 'm').exec(geometry)?.[1] ?? NaN);
    if (value('Y') > 0 && value('WIDTH') > 1 && value('HEIGHT') > 1) menus.push(value('X'));
  }
  return menus;
}

/**
 * Help › "Check for Updates…" through the window's menu bar, from the keyboard as a person may:
 * F10 opens the first menu (File), Left goes round to the last (Help), and its second item is
 * the check. Each key waits until the menu it opens shows.
 */
async function checkForUpdates(app: RunningApp) {
  const freshReads = () => services.requestsTo('/api/desktop/update-policy').filter((request) => request.query.get('fresh') === '1').length;
  const before = freshReads();
  app.pressWindowKeys('F10');
  const [fileMenu] = await waitFor('the File menu open', async () => (openMenus().length === 1 ? openMenus() : null));
  execFileSync('xdotool', ['key', '--clearmodifiers', 'Left']);
  await waitFor('the Help menu open', async () => {
    const menus = openMenus();
    return menus.length === 1 && menus[0] > fileMenu;
  });
  execFileSync('xdotool', ['key', '--clearmodifiers', 'Down', 'Down', 'Return']);
  await waitFor('a fresh read of the update policy', async () => freshReads() > before);
}

async function clickUpdateNow(app: RunningApp) {
  await app.session.click(await app.session.find('.update-strip-button'));
}

// Both through a probe: WebKitWebDriver now and then never answers a script, and a probe asks again
// (watching again only empties the list once more).
/** What the page warned of since `watchWarnings`, once it has warned of something. */
const warningsSeen = (app: RunningApp, what: string) =>
  waitFor(what, async () => {
    const seen = await app.session.execute<string[]>('return window.__e2eWarnings ?? [];');
    return seen.length > 0 ? seen : null;
  }, CHECK_WAIT_MS);
const watchWarnings = (app: RunningApp) =>
  waitFor('the page\'s warnings watched', () => app.session.execute<boolean>(
    `if (!window.__e2eWarnings) {
       window.__e2eWarnings = [];
       const warn = console.warn.bind(console);
       console.warn = (...args) => { window.__e2eWarnings.push(args.map(String).join(' ')); warn(...args); };
     }
     window.__e2eWarnings.length = 0;
     return true;`,
  ), CHECK_WAIT_MS);

describe('the update strip', () => {
  it('shows the verdicts of the policy and the updater, and "Update now" without a package opens the download page', { timeout: 240000 }, async () => {
    services.policy = { status: 200, body: { minVersion: '0.5.0', downloadUrl: `${services.base}/download` } };
    services.manifest = null;
    const run = await startUpdatingApp('verdicts');
    const { app } = run;
    await openFolder(app);

    // The periodic check: the policy requires 0.5.0 and the updater offers nothing.
    await stripShows(app, 'the required update', {
      tone: 'required',
      texts: ['Update', 'Quorvex 0.5.0 is available.', 'Fresh build is ready when you are.', 'Update now'],
    });
    const [periodic] = services.requestsTo('/api/desktop/update-policy');
    expect(periodic.query.get('fresh')).toBeNull();
    expect(services.requestsTo(`/api/desktop/updates/linux/${platformKey().slice('linux-'.length)}/${RUNNING_VERSION}`)).not.toHaveLength(0);
    await app.screenshot('updates-01-required');

    // The window's start events name the running version.
    const opened = await waitFor('the app_opened event', async () =>
      services.requestsTo('/api/analytics/event', 'POST').map((request) => JSON.parse(request.body)).find((event) => event.eventType === 'app_opened'),
    );
    expect(opened.app).toMatchObject({ appSurface: 'desktop', desktopVersion: RUNNING_VERSION, platform: 'linux' });

    await clickUpdateNow(app);
    expect(await waitFor('the download page opened', async () => (run.opened().length > 0 ? run.opened() : null))).toEqual([`${services.base}/download`]);

    const running = fileIdentity(run.executable);
    const verdicts = [
      {
        name: 'the running version is the latest',
        policy: { status: 200, body: { latestVersion: RUNNING_VERSION } },
        manifest: null,
        shown: { tone: 'current', texts: ['Updates', "You're up to date.", `Quorvex ${RUNNING_VERSION}`] },
      },
      {
        name: 'the policy recommends 0.4.90 and the updater offers nothing',
        policy: { status: 200, body: { recommendedVersion: '0.4.90', message: 'Sharper diffs.' } },
        manifest: null,
        shown: { tone: 'recommended', texts: ['Update', 'Quorvex 0.4.90 is available.', 'Fresh build is ready when you are.', 'Update now'] },
      },
      {
        name: 'the policy service fails and the updater offers 0.4.80',
        policy: { status: 500, body: { error: 'resting' } },
        manifest: manifest('0.4.80', 'quorvex-0.4.80', updateKey.signRelease(Buffer.from('#!/bin/sh\n'), 'quorvex-0.4.80', '0.4.80')),
        shown: { tone: 'recommended', texts: ['Update', 'Quorvex 0.4.80 is available.', "Don't stay stuck in the past. Update now!", 'Update now'] },
      },
      {
        name: 'the policy requires 0.5.0 and the updater offers 0.5.1',
        policy: { status: 200, body: { minVersion: '0.5.0', message: 'This one matters.' } },
        manifest: manifest('0.5.1', 'quorvex-0.5.1', updateKey.signRelease(Buffer.from('#!/bin/sh\n'), 'quorvex-0.5.1', '0.5.1')),
        shown: { tone: 'required', texts: ['Update', 'Quorvex 0.5.1 is available.', 'This one matters.', 'Update now'] },
      },
    ];
    for (const [index, verdict] of verdicts.entries()) {
      services.policy = verdict.policy;
      services.manifest = verdict.manifest;
      await checkForUpdates(app);
      await stripShows(app, verdict.name, verdict.shown);
      // A manual check asks both services afresh.
      const policyRead = services.requestsTo('/api/desktop/update-policy').at(-1)!;
      expect(policyRead.headers['cache-control']).toBe('no-cache');
      expect(services.requestsTo(`/api/desktop/updates/linux/${platformKey().slice('linux-'.length)}/${RUNNING_VERSION}`).at(-1)!.headers['cache-control']).toBe('no-cache');
      await app.screenshot(`updates-0${index + 2}-${verdict.shown.tone}`);
      if (verdict.shown.tone === 'current') {
        await waitFor('the up-to-date notice gone', async () => (await strip(app)) === null, CHECK_WAIT_MS);
      }
    }
    // Nothing was downloaded or installed: the app's name still names the build's file.
    expect(services.requests.filter((request) => request.path.startsWith('/packages/'))).toEqual([]);
    expect(fileIdentity(run.executable)).toBe(running);
  });

  it('"Update now" refuses a package not signed as the offered release, saying why, and installs one that is, then starts it', { timeout: 300000 }, async () => {
    const build = fileIdentity(appProgram);
    const marker = join(suite.home.root, 'relaunched.txt');
    const packageBytes = Buffer.from(`#!/bin/sh\necho relaunched "$@" > '${marker}'\n`);
    // An older release, signed as what it is: replayed, it must not pass for 0.4.80.
    const olderBytes = Buffer.from('#!/bin/sh\necho 0.4.70\n');
    services.packages.set('quorvex-0.4.80', packageBytes);
    services.packages.set('quorvex-0.4.70', olderBytes);
    services.policy = { status: 200, body: { recommendedVersion: '0.4.80', message: 'Sharper diffs.' } };
    services.manifest = manifest('0.4.80', 'quorvex-0.4.80', updateKey.signRelease(Buffer.from('other bytes'), 'quorvex-0.4.80', '0.4.80'));
    const run = await startUpdatingApp('install');
    const { app } = run;
    await openFolder(app);
    const offered = { tone: 'recommended', texts: ['Update', 'Quorvex 0.4.80 is available.', 'Sharper diffs.', 'Update now'] };
    await checkForUpdates(app);
    await stripShows(app, 'the recommended update', offered);
    const running = fileIdentity(run.executable);

    // 0.0.0.0 is no loopback address but never leaves this computer.
    const unreachable = await refusedPort();
    onTestFinished(unreachable.release);
    const elsewhere = `http://0.0.0.0:${unreachable.port}/packages/quorvex-0.4.80`;
    const refusals = [
      {
        name: 'signed over other bytes',
        manifest: manifest('0.4.80', 'quorvex-0.4.80', updateKey.signRelease(Buffer.from('other bytes'), 'quorvex-0.4.80', '0.4.80')),
        download: '/packages/quorvex-0.4.80',
        error: 'signature verification failed: the package signature does not match its content',
      },
      {
        name: 'signed with another key',
        manifest: manifest('0.4.80', 'quorvex-0.4.80', otherKey.signRelease(packageBytes, 'quorvex-0.4.80', '0.4.80')),
        download: '/packages/quorvex-0.4.80',
        error: `signature verification failed: the package was signed with key ${otherKey.keyIdText}, not with the update key ${updateKey.keyIdText}`,
      },
      {
        name: 'an older signed release offered as 0.4.80',
        manifest: manifest('0.4.80', 'quorvex-0.4.70', updateKey.signRelease(olderBytes, 'quorvex-0.4.70', '0.4.70')),
        download: '/packages/quorvex-0.4.70',
        error: "the package's signature is for version 0.4.70, not for the offered 0.4.80",
      },
      {
        name: "signed with minisign's own comment, which names no version",
        manifest: manifest('0.4.80', 'quorvex-0.4.80', updateKey.signBase64(packageBytes, 'timestamp:1766000000\tfile:quorvex-0.4.80\thashed')),
        download: '/packages/quorvex-0.4.80',
        error: "the package's signature names no version (its trusted comment holds no version:<version>)",
      },
      {
        name: 'offered over plain http elsewhere',
        manifest: manifest('0.4.80', 'quorvex-0.4.80', updateKey.signRelease(packageBytes, 'quorvex-0.4.80', '0.4.80'), elsewhere),
        download: null,
        error: `cannot download ${elsewhere}: plain HTTP is allowed only to this computer (127.0.0.1, ::1 or localhost)`,
      },
    ];
    for (const [index, refusal] of refusals.entries()) {
      services.manifest = refusal.manifest;
      await watchWarnings(app);
      const packageRequests = () => services.requests.filter((request) => request.path.startsWith('/packages/')).map((request) => request.path);
      const downloads = packageRequests();
      await clickUpdateNow(app);
      // Refused: the window opens the download page instead, offers the update again and says why.
      await waitFor(`the download page after a package ${refusal.name}`, async () => run.opened().length === index + 1, CHECK_WAIT_MS);
      expect(packageRequests()).toEqual(refusal.download ? [...downloads, refusal.download] : downloads);
      const warned = await warningsSeen(app, `the warning of a package ${refusal.name}`);
      expect(warned).toHaveLength(1);
      expect(warned[0]).toMatch(/^\[desktop-update\] update failed: /);
      expect(warned[0]).toContain(refusal.error);
      await stripShows(app, `the refusal of a package ${refusal.name}`, {
        tone: 'recommended',
        texts: ['Update', 'Quorvex 0.4.80 is available.', `Not installed: ${refusal.error}.`, 'Update now'],
      });
      expect(fileIdentity(run.executable)).toBe(running);
      if (index === 2) await app.screenshot('updates-06-refused');
    }
    expect(run.opened()).toEqual(refusals.map(() => 'https://quorvex.dev/'));

    // A good signature: the strip says the update is under way while the package downloads.
    services.manifest = manifest('0.4.80', 'quorvex-0.4.80', updateKey.signRelease(packageBytes, 'quorvex-0.4.80', '0.4.80'));
    const release = services.holdPackages();
    await clickUpdateNow(app);
    await stripShows(app, 'the install under way', {
      tone: 'installing',
      texts: ['Updating', 'Almost there — Quorvex 0.4.80 will restart when ready.'],
    });
    await app.screenshot('updates-07-installing');
    release();
    // The package replaced the file the app ran from, and the app started it in its place; the build is as it was.
    await waitFor('the installed package started', async () => existsSync(marker) && readFileSync(marker, 'utf8').startsWith('relaunched'), CHECK_WAIT_MS);
    expect(readFileSync(run.executable)).toEqual(packageBytes);
    expect(fileIdentity(appProgram)).toBe(build);
  });
});

describe('the test signer', () => {
  it('writes what minisign 0.11 writes with the same key, and minisign verifies it', { timeout: 60000 }, async () => {
    const folder = join(suite.home.root, 'minisign');
    mkdirSync(folder, { recursive: true });
    const minisign = (...args: string[]) => execFileSync('minisign', args, { cwd: folder, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
    minisign('-G', '-W', '-f', '-p', 'release.pub', '-s', 'release.key');
    const key = minisignKeyFromSecretKeyFile(readFileSync(join(folder, 'release.key'), 'utf8'));
    expect(key.publicKeyFile).toBe(readFileSync(join(folder, 'release.pub'), 'utf8'));
    const packageBytes = Buffer.from('#!/bin/sh\necho 0.4.80\n');
    writeFileSync(join(folder, 'quorvex-0.4.80'), packageBytes);
    const comment = 'timestamp:1766000000\tfile:quorvex-0.4.80\tversion:0.4.80';
    minisign('-S', '-s', 'release.key', '-m', 'quorvex-0.4.80', '-t', comment);
    expect(key.signatureFile(packageBytes, comment)).toBe(readFileSync(join(folder, 'quorvex-0.4.80.minisig'), 'utf8'));
    writeFileSync(join(folder, 'quorvex-0.4.80.minisig'), key.signatureFile(packageBytes, comment));
    expect(minisign('-V', '-p', 'release.pub', '-m', 'quorvex-0.4.80')).toContain(`Trusted comment: ${comment}`);
  });
});

describe('the feedback form', () => {
  it('posts the message, the address and the diagnostics to the web service, and shows its refusal', { timeout: 120000 }, async () => {
    services.policy = { status: 200, body: {} };
    services.manifest = null;
    const { app } = await startUpdatingApp('feedback');
    await openFolder(app);
    await app.session.click(await waitFor('the brand button', () => app.session.findByText('button.brand-button', 'Quorvex')));
    await app.session.click(await waitFor('the feedback entry', () => app.session.findByText('button.brand-menu-item', 'Report Bug or Feedback')));
    const form = await waitFor('the feedback card', () => app.session.findByText('.feedback-card h3', 'Feedback'));
    expect(form).not.toBeNull();
    const send = () => app.session.findByText('.feedback-actions button[type="submit"]', 'Send');
    const enabled = (button: Awaited<ReturnType<typeof send>>) =>
      app.session.execute<boolean>('return !arguments[0].disabled;', button);

    await app.session.type(await app.session.find('.feedback-message'), 'ab');
    expect(await enabled(await send())).toBe(false);
    await app.session.type(await app.session.find('.feedback-message'), 'c: the diff view froze.');
    await app.session.type(await app.session.find('.feedback-email'), 'Dev@Example.org');
    await waitFor('the address accepted', () => app.session.findByText('.feedback-note', 'Thanks — we can reply to that address.'));

    services.feedback = { status: 503, body: { error: 'Feedback is resting.' } };
    await app.session.click((await send())!);
    await waitFor('the refusal shown', () => app.session.findByText('.feedback-error', 'Feedback is resting.'));
    expect(await app.session.execute<string>("return document.querySelector('.feedback-message').value;")).toBe('abc: the diff view froze.');
    await app.screenshot('feedback-01-refused');

    services.feedback = { status: 200, body: { ok: true } };
    await app.session.click((await send())!);
    await waitFor('"Sent"', () => app.session.findByText('.feedback-actions button[type="submit"]', 'Sent'));
    await app.screenshot('feedback-02-sent');
    const posted = services.requestsTo('/api/feedback', 'POST').map((request) => JSON.parse(request.body));
    expect(posted).toHaveLength(2);
    expect(posted[1]).toEqual(posted[0]);
    expect(posted[1]).toMatchObject({
      kind: 'feedback',
      message: 'abc: the diff view froze.',
      email: 'dev@example.org',
      diagnostics: { appVersion: RUNNING_VERSION, platform: 'linux', origin: 'desktop' },
    });
    expect(typeof posted[1].diagnostics.theme).toBe('string');
    expect(posted[1].diagnostics.theme).not.toBe('');
    // The card closes once "Sent" has shown.
    await waitFor('the card closed', async () => (await app.session.findAll('.feedback-card')).length === 0, CHECK_WAIT_MS);
  });
});
