// Starts the real application as a process of the test's own, its inspector server on 127.0.0.1, and
// drives it through WebKitWebDriver connected to that server. WebKit ends the WebDriver session of a
// page whose web process dies ("session deleted because of page crash or hang") while the app and its
// window go on; a driver that started the app itself then lets go of it, or in later versions ends it.
// Started here, the app outlives such a session and the next session drives the same process.
import { spawn, type ChildProcess } from 'node:child_process';
import { appendFileSync, mkdirSync } from 'node:fs';

import { alive, appBinary, artefactsDir, descendants, pressWindowKeys, probedPort, reap, saveScreenshot, type DataHome, type RunningApp } from './app';
import { processesText, whileRunning } from './childWait';
import { listeningPorts, portTaken, START_BOUND_MS } from './listeningPorts';
import { newSession, waitFor, type WebDriverSession } from './webdriver';

const driverBinary = process.env.QUORVEX_WEBDRIVER || 'WebKitWebDriver';

export interface AppOutsideTheDriver extends RunningApp {
  /** The app's own process. */
  readonly pid: number;
  /** Drives the app through a new WebDriver session, after WebKit ended the one before. */
  reattach(): Promise<void>;
}

export async function startAppOutsideTheDriver(home: DataHome, binary = appBinary, env: Record<string, string> = {}): Promise<AppOutsideTheDriver> {
  let output = '';
  // The app's inspector server takes the port it is given, unless another program took it since it
  // was probed: then the app, which goes on without one, is started again on another.
  let app!: ChildProcess;
  let inspector = '';
  for (let attempt = 1; ; attempt += 1) {
    const port = await probedPort();
    inspector = `127.0.0.1:${port}`;
    const started = spawn(binary, [], {
      env: {
        ...process.env,
        ...home.env,
        ...env,
        QUORVEX_AUTOMATION: '1',
        QUORVEX_AUTOMATION_DIALOG_ANSWERS: home.answersFile,
        // As the driver sets it for a browser it starts.
        WEBKIT_INSPECTOR_SERVER: inspector,
      },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    started.stdout?.on('data', (chunk) => (output += chunk));
    started.stderr?.on('data', (chunk) => (output += chunk));
    const listens = await waitFor(
      "the app's inspector server",
      async () => (started.exitCode !== null || started.signalCode !== null ? 'ended' : started.pid && listeningPorts(started.pid).includes(port) ? 'listens' : null),
      30000,
    ).catch(() => 'not there');
    if (listens === 'listens') {
      app = started;
      break;
    }
    const left = started.pid ? [started.pid, ...descendants(started.pid)] : [];
    started.kill('SIGTERM');
    await reap(left, 5000);
    if (listens === 'ended' || attempt === 3) throw new Error(`the app's inspector server did not listen on ${inspector} (${listens})\n${output}`);
  }
  // On port 0 the system gives the driver a port, which is read from the driver's own socket.
  // A session WebKit ended is replaced by the next one rather than waited for.
  const driver = spawn(driverBinary, ['--port=0', '--host=127.0.0.1', `--target=${inspector}`, '--replace-on-new-session'], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  driver.stdout?.on('data', (chunk) => (output += chunk));
  driver.stderr?.on('data', (chunk) => (output += chunk));
  let base = '';
  const processes = () => (app.pid ? [app.pid, ...descendants(app.pid)] : []);
  // Until the app's inspector server listens, a session is refused.
  const attach = () => waitFor('a WebDriver session on the app', () => newSession(base, {}), 30000);
  let session: WebDriverSession;
  try {
    base = `http://127.0.0.1:${await portTaken(driver, 'the WebDriver service')}`;
    await whileRunning(driver, 'the WebDriver service answering', async () => (await fetch(`${base}/status`)).ok, START_BOUND_MS);
    session = await attach();
  } catch (error) {
    const started = processes();
    // Read before they are ended: a start starved by a loaded machine shows as programs that run with little CPU.
    const states = processesText(driver.pid ? [driver.pid, ...started] : started);
    driver.kill('SIGTERM');
    app.kill('SIGTERM');
    await reap(started, 5000);
    throw new Error(`the app could not be driven: ${String(error)}\nthe driver, the app and what it started:\n${states}\n${output}`);
  }
  mkdirSync(artefactsDir, { recursive: true });
  return {
    pid: app.pid!,
    get session() {
      return session;
    },
    home,
    answerNextDialog: (path) => appendFileSync(home.answersFile, `${path}\n`),
    screenshot: (name) => saveScreenshot(session, name),
    pressWindowKeys,
    log: () => output,
    processes,
    async reattach() {
      session = await attach();
    },
    async stop() {
      // The next start on the data home needs the app gone (one instance per data home).
      const started = processes().filter(alive);
      await session.delete();
      if (driver.exitCode === null && driver.signalCode === null) {
        const exit = new Promise((resolveExit) => driver.once('exit', () => resolveExit(null)));
        driver.kill('SIGTERM');
        await exit;
      }
      // Asked to quit as a desktop session asks it; what is left after the grace is killed.
      app.kill('SIGTERM');
      await reap(started, 10000);
    },
  };
}
