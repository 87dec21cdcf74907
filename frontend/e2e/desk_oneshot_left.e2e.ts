// A turn `quorvex oneshot` started goes on in the window when the command goes
// away (Ctrl+C, a closed terminal, a killed process): its edit still waits for
// approval in the side chat, approved there it is applied, and the turn ends
// with its reply, never "Stopped by you." nor "Applying changes failed". The
// real app against the scripted provider on 127.0.0.1, and the real command.
import { execFile, type ChildProcess } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

import { describe, expect, it } from 'vitest';

import { appBinary, type RunningApp } from './harness/app';
import { connectEndpoint, openOrFindFolder } from './harness/chatSteps';
import { textReply, toolCallsReply } from './harness/scriptedProvider';
import { chatSuite } from './harness/suite';
import { waitFor } from './harness/webdriver';

const suite = chatSuite('harbour', { 'README.md': '# Harbour\n', 'src/boats.ts': 'export const boats = 0;\n' }, ['scripted-coder'], {});

const js = <T>(app: RunningApp, script: string, ...args: unknown[]) => app.session.execute<T>(script, ...args);
const railTabs = (app: RunningApp) => js<string[]>(app, `return [...document.querySelectorAll('.dock-tab')].map((t) => t.dataset.roomId);`);
const panel = (room: string) => `[data-testid=side-chat-float][data-room-id="${room}"]`;
const sideFeed = (app: RunningApp, room: string) => js<string>(app, `return document.querySelector(arguments[0])?.innerText ?? '';`, panel(room));

interface Ran {
  code: number | null;
  signal: string | null;
  stdout: string;
  stderr: string;
}

/** Starts `quorvex oneshot` against the running app, as a person in a terminal would. */
function oneshot(prompt: string): { child: ChildProcess; done: Promise<Ran> } {
  let child: ChildProcess | null = null;
  const done = new Promise<Ran>((resolveRun) => {
    child = execFile(appBinary, ['oneshot', '-f', suite.folder, prompt], { env: { ...process.env, ...suite.home.env }, timeout: 120000 }, (error, stdout, stderr) => {
      const failed = error as (Error & { code?: number | string; signal?: string }) | null;
      resolveRun({ code: failed ? (typeof failed.code === 'number' ? failed.code : null) : 0, signal: failed?.signal ?? null, stdout, stderr });
    });
  });
  return { child: child!, done };
}

const CASES: { signal: NodeJS.Signals; how: string }[] = [
  { signal: 'SIGINT', how: 'Ctrl+C' },
  { signal: 'SIGTERM', how: 'a closed terminal' },
  { signal: 'SIGKILL', how: 'a killed process' },
];

describe('a oneshot whose command goes away', () => {
  it('goes on in the window: its edit waits, is applied once approved, and the turn ends with its reply', { timeout: 300000 }, async () => {
    const { provider } = suite;
    const app = await suite.start();
    await openOrFindFolder(app, suite.folder, 'harbour');
    await connectEndpoint(app, provider, 'scripted-coder');

    for (const [index, { signal, how }] of CASES.entries()) {
      const boats = index + 1;
      const prompt = `Add boat ${boats}`;
      provider.setChooser((request) => {
        if (!request.turn) return undefined;
        const body = JSON.stringify(request.body);
        if (!body.includes(prompt)) return undefined;
        if (body.includes(`call_boat_${boats}`)) return { role: 'oneshot', answer: textReply(`Boat ${boats} is in.`) };
        if (body.includes(`call_look_${boats}`)) {
          return {
            role: 'oneshot',
            answer: toolCallsReply([
              { id: `call_boat_${boats}`, name: 'files_make_edits', args: { edits: [{ path: 'src/boats.ts', exact_text_to_replace: `boats = ${boats - 1}`, replacement_text: `boats = ${boats}` }] } },
            ]),
          };
        }
        return { role: 'oneshot', answer: toolCallsReply([{ id: `call_look_${boats}`, name: 'workspace_read_files', args: { paths: ['src/boats.ts'] } }], 'Looking at the boats.') };
      });
      const before = await railTabs(app);
      const run = oneshot(prompt);
      const room = await waitFor(`the side chat of "${prompt}"`, async () => (await railTabs(app)).find((id) => !before.includes(id)) ?? null, 60000);
      await waitFor(`the approval in the side chat (${how})`, () => app.session.findByText(`${panel(room)} [data-testid=approval-row] button`, 'Approve'), 60000);

      // The command goes away while the edit waits.
      run.child.kill(signal);
      const ran = await run.done;
      // Ctrl+C and a polite end say the turn goes on and exit as the signal would; a kill cannot say anything.
      if (signal === 'SIGKILL') {
        expect(ran.signal).toBe(signal);
      } else {
        expect(ran.code).toBe(signal === 'SIGINT' ? 130 : 143);
        expect(ran.stderr).toContain('goes on in its window');
      }
      // The window keeps asking; nothing says the turn stopped or failed.
      for (let look = 0; look < 10; look += 1) {
        const shown = await sideFeed(app, room);
        expect(shown).not.toContain('Stopped by you.');
        expect(shown).not.toContain('Applying changes failed');
        await new Promise((resolve) => setTimeout(resolve, 200));
      }
      const approve = await app.session.findByText(`${panel(room)} [data-testid=approval-row] button`, 'Approve');
      expect(approve).toBeTruthy();
      await app.screenshot(`desk-oneshot-left-${index + 1}-waiting`);
      await app.session.click(approve!);

      await waitFor(`the reply in the side chat (${how})`, async () => (await sideFeed(app, room)).includes(`Boat ${boats} is in.`), 60000);
      await waitFor('the side chat settled', () =>
        js<boolean>(app, `const blocks = [...document.querySelectorAll(arguments[0] + ' [data-testid=assistant-block]')]; return blocks.length > 0 && blocks.every((block) => block.dataset.blockSettled === 'true');`, panel(room)),
      60000);
      expect(readFileSync(join(suite.folder, 'src/boats.ts'), 'utf8')).toBe(`export const boats = ${boats};\n`);
      const shown = await sideFeed(app, room);
      expect(shown).not.toContain('Stopped by you.');
      expect(shown).not.toContain('Applying changes failed');
      await app.screenshot(`desk-oneshot-left-${index + 1}-applied`);
    }
    provider.setChooser(null);
  });
});
