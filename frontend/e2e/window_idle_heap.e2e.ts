// What the window's own heap keeps once the files it served have been let go: the GTK thread unpacks
// each file it serves from the app's scheme into its heap (the main arena, `[heap]` in its map) and
// WebKit frees it once read. After the burst of a start, a reload, a restart and a room opened for the
// first time, the heap's resident pages fall back below the most they held while the files came.
import { describe, expect, it } from 'vitest';

import type { RunningApp } from './harness/app';
import { appProcess, residentKiB } from './harness/appProcessMemory';
import { readyToChat, replyTurn } from './harness/chatSteps';
import { extensionsOpen, js } from './harness/lazyRoomSteps';
import { chatSuite } from './harness/suite';
import { waitFor } from './harness/webdriver';

const suite = chatSuite('quince', { 'README.md': '# Quince\n', 'src/jam.ts': 'export const sugar = 0.6;\n' }, ['scripted-coder']);

/** KiB resident in the main arena of `pid` (its `[heap]` mapping); null once the process is gone. */
const heapKiB = (pid: number) => residentKiB(pid, (header) => header.trimEnd().endsWith(' [heap]'));

// Less than a single page script's worth: what a burst's freed files leave resident is more.
const GIVEN_BACK_KIB = 64;

/**
 * Reads the heap's resident size every few milliseconds, keeping the most it held since the last mark:
 * the give-back comes a second after the last file was let go, so the most is seen before it.
 */
class HeapWatch {
  private most = 0;
  private readonly timer: ReturnType<typeof setInterval>;
  readonly log: string[] = [];

  constructor(private readonly pid: number) {
    this.mark();
    this.timer = setInterval(() => this.look(), 20);
  }

  private look(): number {
    const now = heapKiB(this.pid) ?? 0;
    this.most = Math.max(this.most, now);
    return now;
  }

  /** A step begins: the most is counted from here. */
  mark() {
    this.most = 0;
    this.look();
  }

  /** Waits until the heap holds `GIVEN_BACK_KIB` less than the most it held since the mark. */
  async givenBack(step: string) {
    let resident = 0;
    const figures = () => `${step}: ${this.most} KiB at the most, ${resident} KiB after`;
    try {
      await waitFor(`the heap's pages given back after ${step}`, async () => {
        resident = this.look();
        return this.most - resident >= GIVEN_BACK_KIB;
      }, 20000);
    } finally {
      this.log.push(figures());
    }
  }

  stop() {
    clearInterval(this.timer);
  }
}

async function drawn(app: RunningApp) {
  await waitFor('the start view drawn', () => js<boolean>(app, `return performance.getEntriesByName('quorvex:start-view-painted').length > 0;`), 30000);
}

async function reload(app: RunningApp) {
  await js(app, 'window.__beforeReload = true; location.reload();');
  await waitFor('the reloaded page', async () => (await js<boolean>(app, 'return window.__beforeReload !== true;').catch(() => false)) === true, 30000);
  await waitFor('the composer after the reload', () => app.session.find('[data-testid=desk-chat] [data-testid=composer-input]'), 30000);
}

const turn = (app: RunningApp, ask: string, reply: string) => replyTurn(app, suite.provider, ask, reply);

describe("the window's heap at idle", () => {
  it('gives back the pages of the files it served after a start, a reload, a room opened and a restart', { timeout: 300000 }, async () => {
    const app = await suite.start();
    const watch = new HeapWatch(appProcess(app));
    try {
      await drawn(app);
      await watch.givenBack('the start');

      await readyToChat(app, suite.provider, suite.folder, 'quince');
      await turn(app, 'What is in the jam?', 'Quince and sugar.');
      await turn(app, 'How much sugar?', 'Six tenths.');

      watch.mark();
      await reload(app);
      await watch.givenBack('the reload');
      await turn(app, 'After the reload?', 'Still quince.');

      watch.mark();
      await extensionsOpen(app);
      await watch.givenBack('the Extensions sheet opened');
    } finally {
      watch.stop();
      console.log(watch.log.join('\n'));
    }

    suite.app = null;
    await app.stop();
    const again = await suite.start();
    const after = new HeapWatch(appProcess(again));
    try {
      await waitFor('the composer after the restart', () => again.session.find('[data-testid=desk-chat] [data-testid=composer-input]'), 30000);
      await after.givenBack('the restart');
      await turn(again, 'After the restart?', 'Quince again.');
      expect(await js<number>(again, `return document.querySelectorAll('[data-testid=part-not-loaded]').length;`)).toBe(0);
    } finally {
      after.stop();
      console.log(after.log.join('\n'));
    }
  });
});
