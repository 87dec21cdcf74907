// Many side chats of the command line in the real app against the scripted provider on 127.0.0.1:
// after twenty `quorvex oneshot`s the rail still shows what each tab is (its title, at least in its
// tooltip, and the newest's title itself), scrolls rather than spilling, and nothing lies over the
// "+" (the add-chat button stays in reach).
import { execFile } from 'node:child_process';

import { describe, expect, it } from 'vitest';

import { appBinary, type RunningApp } from './harness/app';
import { connectEndpoint, openOrFindFolder } from './harness/chatSteps';
import { textReply } from './harness/scriptedProvider';
import { chatSuite } from './harness/suite';
import { waitFor } from './harness/webdriver';

const suite = chatSuite('wharf', { 'README.md': '# Wharf\n' }, ['scripted-coder']);
const js = <T>(app: RunningApp, script: string, ...args: unknown[]) => app.session.execute<T>(script, ...args);

function oneshot(prompt: string): Promise<string> {
  return new Promise((resolve, reject) => {
    execFile(appBinary, ['oneshot', '-f', suite.folder, prompt], { env: { ...process.env, ...suite.home.env }, timeout: 120000 }, (error, stdout, stderr) =>
      error ? reject(new Error(`oneshot failed: ${error.message}\n${stdout}\n${stderr}`)) : resolve(stdout),
    );
  });
}

interface RailLook {
  tabs: { title: string; tip: string; shown: boolean }[];
  addHit: boolean;
  addInside: boolean;
}

const READ_RAIL = `
  const add = document.querySelector('.dock-add');
  const box = add.getBoundingClientRect();
  const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
  const rail = document.querySelector('.side-chat-rail').getBoundingClientRect();
  const tabs = [...document.querySelectorAll('.dock-tab')].map((tab) => {
    const title = tab.querySelector('.dock-tab-title');
    const r = title.getBoundingClientRect();
    return { title: title.textContent, tip: tab.querySelector('.dock-tab-main').getAttribute('title') ?? '', shown: r.width >= 24 };
  });
  return { tabs, addHit: hit === add || add.contains(hit), addInside: box.right <= rail.right + 0.5 && box.left >= rail.left - 0.5 };`;

describe('the rail after many oneshots', () => {
  it('keeps each tab named and the add button in reach', { timeout: 300000 }, async () => {
    const app = await suite.start();
    await openOrFindFolder(app, suite.folder, 'wharf');
    await connectEndpoint(app, suite.provider, 'scripted-coder');
    for (let round = 1; round <= 20; round += 1) {
      suite.provider.enqueue(textReply(`Crate ${round} counted.`));
      expect(await oneshot(`Count crate ${round}`)).toContain(`Crate ${round} counted.`);
    }
    const look = await waitFor('twenty titled tabs in the rail', async () => {
      const now = await js<RailLook>(app, READ_RAIL);
      return now.tabs.length >= 20 && now.tabs.every((tab) => /Count crate \d+/.test(tab.tip)) ? now : null;
    }, 30000).catch(async () => js<RailLook>(app, READ_RAIL));
    await app.screenshot('desk-oneshot-rail-20');
    expect(look.addInside).toBe(true);
    expect(look.addHit).toBe(true);
    // Every tab names its chat; the newest shows its title itself.
    for (const tab of look.tabs) expect(tab.tip).toMatch(/Count crate \d+/);
    expect(look.tabs[0]).toMatchObject({ title: 'Count crate 20', shown: true });
  });
});
