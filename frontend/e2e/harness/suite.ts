// The setup the end-to-end files share: a data home with one project folder, made once for the
// file, and the app each test starts, stopped after the test (or, for cases that allow it, one app
// the cases share, stopped after the last of them).
import { afterAll, afterEach, beforeAll } from 'vitest';

import { freshDataHome, makeFolder, removeDataHome, startApp, type DataHome, type RunningApp } from './app';
import { startScriptedProvider, type ProviderOptions, type ScriptedProvider } from './scriptedProvider';

/** The small project most files open. */
export const ATLAS_FILES: Record<string, string> = { 'README.md': '# Atlas\n', 'src/main.ts': 'export const answer = 42;\n' };

export interface AppSuite {
  readonly home: DataHome;
  readonly folder: string;
  /** The current test's app, null until it starts one; stopped after the test (with `sharedApp`, after the last test). */
  app: RunningApp | null;
  /** Starts the app on the file's data home as the current test's app; with `sharedApp`, the running one once started. */
  start(): Promise<RunningApp>;
}

export interface SuiteOptions {
  /** A home with no model provider connected, as a person's first start. */
  modelProvider?: boolean;
  /** Removes the data home after the file's tests. */
  removeHome?: boolean;
  /**
   * One app for the suite's cases, for cases that need no start of their own: the first `start()`
   * starts it, later ones get it as the earlier case left it, and it is stopped after the last case.
   */
  sharedApp?: boolean;
}

export function appSuite(folderName: string, files: Record<string, string>, options: SuiteOptions = {}): AppSuite {
  let home: DataHome | null = null;
  let folder = '';
  const suite: AppSuite = {
    get home() {
      return home!;
    },
    get folder() {
      return folder;
    },
    app: null,
    async start() {
      if (options.sharedApp && suite.app) return suite.app;
      suite.app = await startApp(home!);
      return suite.app;
    },
  };
  beforeAll(() => {
    home = freshDataHome({ modelProvider: options.modelProvider ?? true });
    folder = makeFolder(home, folderName, files);
  });
  afterEach(async (context) => {
    // A failed test leaves what the window showed and the end of the app's log.
    if (context.task.result?.state === 'fail' && suite.app) {
      const name = context.task.name.replace(/[^a-z0-9]+/gi, '-').slice(0, 48);
      await suite.app.screenshot(`failure-${name}`).catch(() => '');
      console.log(`app log of "${context.task.name}":\n${suite.app.log().slice(-6000)}`);
    }
    if (options.sharedApp) return;
    await suite.app?.stop();
    suite.app = null;
  });
  afterAll(async () => {
    await suite.app?.stop();
    suite.app = null;
    if (options.removeHome) removeDataHome(home!);
  });
  return suite;
}

export interface ChatSuite extends AppSuite {
  /** The scripted OpenAI-compatible provider the file's chats talk to. */
  readonly provider: ScriptedProvider;
}

/** A suite whose home starts without a model provider, with a scripted one serving `models` on 127.0.0.1. */
export function chatSuite(folderName: string, files: Record<string, string>, models: string[], providerOptions: ProviderOptions = {}): ChatSuite {
  const suite = appSuite(folderName, files, { modelProvider: false });
  let provider: ScriptedProvider | null = null;
  beforeAll(async () => {
    provider = await startScriptedProvider(models, providerOptions);
  });
  afterAll(async () => {
    await provider?.close();
  });
  return Object.defineProperty(suite, 'provider', { get: () => provider! }) as ChatSuite;
}
