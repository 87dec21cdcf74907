// What the browser edition's end-to-end tests start and do: the page server
// (scripts/serve-web) over the built front end, a local stand-in of the web
// service's GitHub routes, and the folders a test grants the page (made in
// the page's private file system, standing in for the folder picker); the
// browser itself is harness/chromium.
import { spawn } from 'node:child_process';
import { createServer, type IncomingMessage, type Server } from 'node:http';
import { join, resolve } from 'node:path';

import { afterAll, afterEach, beforeAll } from 'vitest';

import { connectEndpoint } from './harness/chatSteps';
import { stopChild, type Chromium } from './harness/chromium';
import { startScriptedProvider, type ScriptedProvider } from './harness/scriptedProvider';
import { waitFor } from './harness/webdriver';

const here = new URL('.', import.meta.url).pathname;
const repoRoot = resolve(here, '../..');

export interface PageServer {
  origin: string;
  log(): string;
  stop(): Promise<void>;
}

/** scripts/serve-web on a free port; resolves once it prints its address. */
export async function startPageServer(distDir: string, webService?: string): Promise<PageServer> {
  const args = [join(repoRoot, 'scripts', 'serve-web'), '--port', '0', '--dist', distDir];
  if (webService) args.push('--web-service', webService);
  const child = spawn(process.execPath, args, { stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  child.stderr?.on('data', (chunk) => (output += chunk));
  const origin = await new Promise<string>((resolveOrigin, reject) => {
    child.stdout?.on('data', (chunk) => {
      output += chunk;
      const match = /serving (http:\/\/\S+)/.exec(output);
      if (match) resolveOrigin(match[1]);
    });
    child.once('exit', (code) => reject(new Error(`serve-web ended (${code}) before serving:\n${output}`)));
    child.once('error', reject);
  });
  return { origin, log: () => output, stop: () => stopChild(child) };
}

export interface GitHubRequest {
  route: 'import' | 'publish';
  body: Record<string, any>;
}

export interface GitHubStandIn {
  address: string;
  requests: GitHubRequest[];
  stop(): Promise<void>;
}

function readJson(request: IncomingMessage): Promise<Record<string, any>> {
  return new Promise((resolveBody, reject) => {
    let data = '';
    request.setEncoding('utf8');
    request.on('data', (piece) => (data += piece));
    request.on('end', () => {
      try {
        resolveBody(data ? JSON.parse(data) : {});
      } catch (error) {
        reject(error);
      }
    });
    request.on('error', reject);
  });
}

/** The web service's two GitHub routes: import answers `files`, publish answers a commit; a missing token is refused as the service would. */
export async function startGitHubStandIn(files: { path: string; content: string }[]): Promise<GitHubStandIn> {
  const requests: GitHubRequest[] = [];
  const server: Server = createServer(async (request, response) => {
    const answer = (status: number, value: unknown) => {
      response.writeHead(status, { 'content-type': 'application/json' });
      response.end(JSON.stringify(value));
    };
    const route = request.url === '/api/browser/github/import' ? 'import' : request.url === '/api/browser/github/publish' ? 'publish' : null;
    if (request.method !== 'POST' || !route) return answer(404, { error: 'No such route.' });
    const body = await readJson(request).catch(() => null);
    if (!body) return answer(400, { error: 'The body is not JSON.' });
    requests.push({ route, body });
    if (!body.token) return answer(401, { error: 'A GitHub token is required.' });
    const repoUrl = String(body.repoUrl ?? '');
    if (route === 'import') {
      return answer(200, {
        files,
        source: { repoUrl, branch: body.branch || 'main' },
        saveTarget: { type: 'github-branch', repoUrl, baseBranch: 'main', branch: 'main', lastCommitSha: 'c0ffee1', branchUrl: `${repoUrl}/tree/main`, lastPushedAt: Date.now() },
      });
    }
    const branch = String(body.branch || 'quorvex-browser');
    return answer(200, { repoUrl, branch, commitSha: 'feedbee2', branchUrl: `${repoUrl}/tree/${branch}` });
  });
  await new Promise<void>((resolveListen) => server.listen(0, '127.0.0.1', resolveListen));
  const address = server.address();
  const port = typeof address === 'object' && address ? address.port : 0;
  return {
    address: `http://127.0.0.1:${port}`,
    requests,
    stop: () =>
      new Promise((resolveClose) => {
        server.closeAllConnections?.();
        server.close(() => resolveClose());
      }),
  };
}

/** The page script that finds the granted folder at `path` in the page's private file system. */
const GRANTED_FOLDER = `async (path) => {
  let dir = await navigator.storage.getDirectory();
  for (const name of path.split('/')) dir = await dir.getDirectoryHandle(name);
  return dir;
}`;

/** The page script that finds the folder holding `path` in the granted folder at `folder`, and the entry's name. */
const PARENT_IN_GRANTED = `async (folder, path) => {
  let dir = await (${GRANTED_FOLDER})(folder);
  const parts = path.split('/');
  for (const part of parts.slice(0, -1)) dir = await dir.getDirectoryHandle(part);
  return [dir, parts.at(-1)];
}`;

/** The folders a test grants the page in `browser`, and what a person sees of them in the tree. */
export function grantedFolders(browser: Chromium) {
  const session = browser.session;
  const steps = {
    /**
     * Makes the folder the test grants the page: a directory of the page's private file system (at `path`, such as
     * "one/proj") with these files, each a text or its bytes.
     */
    async make(path: string, files: Record<string, string | number[]>): Promise<void> {
      const error = await session.executeAsync<string>(
        `const [path, files, done] = arguments;
         (async () => {
           let parent = await navigator.storage.getDirectory();
           const names = path.split('/');
           for (const name of names.slice(0, -1)) parent = await parent.getDirectoryHandle(name, { create: true });
           await parent.removeEntry(names.at(-1), { recursive: true }).catch(() => {});
           const folder = await parent.getDirectoryHandle(names.at(-1), { create: true });
           for (const [file, text] of Object.entries(files)) {
             const parts = file.split('/');
             let dir = folder;
             for (const part of parts.slice(0, -1)) dir = await dir.getDirectoryHandle(part, { create: true });
             const writable = await (await dir.getFileHandle(parts.at(-1), { create: true })).createWritable();
             await writable.write(Array.isArray(text) ? new Uint8Array(text) : text);
             await writable.close();
           }
         })().then(() => done(''), (e) => done(String(e)));`,
        path,
        files,
      );
      if (error) throw new Error(`could not make the granted folder ${path}: ${error}`);
    },

    /** Stands in for the browser's folder picker: it answers the granted folder. */
    async grant(path: string): Promise<void> {
      await waitFor('the page', () => session.execute<boolean>('return document.readyState === "complete";'));
      await session.execute(
        `const path = arguments[0];
         const folderAt = ${GRANTED_FOLDER};
         window.showDirectoryPicker = async () => folderAt(path);`,
        path,
      );
    },

    /** Opens the granted folder at `path` with "Open Folder", as a person does. */
    async open(path: string): Promise<void> {
      await steps.grant(path);
      await browser.clickText('button', 'Open Folder', 'the Open Folder button');
      await waitFor('the folder open', () => session.findByText('.workspace-folder-name', path.split('/').at(-1)!), 30000);
    },

    /** A file of the granted folder as the test reads it ('' when missing). */
    text(folder: string, path: string): Promise<string> {
      return session.executeAsync<string>(
        `const [folder, path, done] = arguments;
         (async () => {
           const [dir, name] = await (${PARENT_IN_GRANTED})(folder, path);
           return (await (await dir.getFileHandle(name)).getFile()).text();
         })().then(done, () => done(''));`,
        folder,
        path,
      );
    },

    /** The bytes of a file of the granted folder as the test reads them (null when missing). */
    bytes(folder: string, path: string): Promise<number[] | null> {
      return session.executeAsync<number[] | null>(
        `const [folder, path, done] = arguments;
         (async () => {
           const [dir, name] = await (${PARENT_IN_GRANTED})(folder, path);
           return Array.from(new Uint8Array(await (await (await dir.getFileHandle(name)).getFile()).arrayBuffer()));
         })().then(done, () => done(null));`,
        folder,
        path,
      );
    },

    /** The kind of the entry at `path` of the granted folder: "file", "directory" or "" when there is none. */
    kind(folder: string, path: string): Promise<string> {
      return session.executeAsync<string>(
        `const [folder, path, done] = arguments;
         (async () => {
           const [dir, name] = await (${PARENT_IN_GRANTED})(folder, path);
           for await (const [entry, handle] of dir.entries()) if (entry === name) return handle.kind;
           return '';
         })().then(done, () => done(''));`,
        folder,
        path,
      );
    },

    /** Changes a file of the granted folder as another program would, while the page has it open. */
    async change(folder: string, path: string, text: string): Promise<void> {
      const error = await session.executeAsync<string>(
        `const [folder, path, text, done] = arguments;
         (async () => {
           const [dir, name] = await (${PARENT_IN_GRANTED})(folder, path);
           const writable = await (await dir.getFileHandle(name)).createWritable();
           await writable.write(text);
           await writable.close();
         })().then(() => done(''), (e) => done(String(e)));`,
        folder,
        path,
        text,
      );
      if (error) throw new Error(`could not change ${path} of ${folder}: ${error}`);
    },

    /** The tree row of a workspace path, once it is there. */
    treeRow: (path: string) => waitFor(`the tree row ${path}`, () => session.find(`[role=treeitem][data-path="${path}"]`), 30000),

    /** The tree rows shown now, by workspace path. */
    treePaths: () => session.execute<string[]>('return Array.from(document.querySelectorAll("[role=treeitem]")).map((row) => row.dataset.path);'),
  };
  return steps;
}

/** The page at the start of a granted folder: its chat open, the model endpoint chosen (once a page has chosen it, a new tab has it too). */
export async function openFolderChat(browser: Chromium, provider: ScriptedProvider, folders: ReturnType<typeof grantedFolders>, path: string): Promise<void> {
  await folders.open(path);
  const needsEndpoint = await waitFor(
    'the composer or the start view',
    async () => {
      if (await browser.session.findByText('button', 'Use a custom model endpoint (beta)')) return 'start';
      if (await browser.session.find('[data-testid=composer-input]')) return 'composer';
      return null;
    },
    30000,
  );
  if (needsEndpoint === 'start') await connectEndpoint(browser, provider, 'scripted-coder');
}

/** A new tab of the browser on the page at `origin`, switched to; its handle. */
export async function openPageTab(browser: Chromium, origin: string): Promise<string> {
  const tab = await browser.session.newTab();
  await browser.session.switchToWindow(tab);
  await browser.session.navigate(`${origin}/`);
  return tab;
}

/**
 * What a browser-edition test file shares: the scripted model and the page server (there from the first test
 * on), and the test's browser, which a test sets and which is stopped after each test.
 */
export interface BrowserEditionSuite {
  readonly provider: ScriptedProvider;
  readonly server: PageServer;
  browser: Chromium | null;
}

/**
 * Starts a scripted model and the page server over the built front end for a test file, stops the
 * browser after each test (a failed one's screenshot, named for the file, and the server's log
 * first; `reset` puts back before that what a test may have changed), and the two after the last test.
 */
export function keepBrowserEditionSuite(name: string, reset?: () => void): BrowserEditionSuite {
  let provider: ScriptedProvider | null = null;
  let server: PageServer | null = null;
  const suite: BrowserEditionSuite = {
    get provider() {
      if (!provider) throw new Error('the scripted model is not started yet');
      return provider;
    },
    get server() {
      if (!server) throw new Error('the page server is not started yet');
      return server;
    },
    browser: null,
  };
  beforeAll(async () => {
    provider = await startScriptedProvider(['scripted-coder']);
    server = await startPageServer(join(repoRoot, 'frontend', 'dist'));
  });
  afterEach(async (context) => {
    const browser = suite.browser;
    if (context.task.result?.state === 'fail') {
      await browser?.screenshot(`browser-edition-${name}-failure-${context.task.name.replace(/\W+/g, '-')}`).catch(() => '');
      console.log('page server log:', server?.log().slice(-3000));
    }
    if (provider) reset?.();
    await browser?.stop();
    suite.browser = null;
  });
  afterAll(async () => {
    await server?.stop();
    await provider?.close();
  });
  return suite;
}
