// Tool calls the model was not offered, in the real window against the scripted provider on
// 127.0.0.1: a call to a tool the request does not hold, alone in its reply and beside a call that
// runs, and a browser call with no page open, each leave a card saying the model asked for a tool it
// was not given and that it was refused; live, once the turn has ended, across two turns and after a
// reload.
import { describe, expect, it } from 'vitest';

import type { RunningApp } from './harness/app';
import { readyToChat, send, waitForSettledReply } from './harness/chatSteps';
import { reload } from './harness/recordSteps';
import { textReply, toolCallsReply } from './harness/scriptedProvider';
import { chatSuite } from './harness/suite';
import { waitFor } from './harness/webdriver';

const suite = chatSuite('depot', { 'README.md': '# Depot\n', 'src/crate.ts': 'export const crate = 3;\n' }, ['scripted-coder']);

const refusals = (app: RunningApp) =>
  app.session.execute<string[]>(`return [...document.querySelectorAll('[data-testid=thread-feed] [data-testid=tool-refusal]')].map((r) => r.textContent.trim());`);

/** Each expected tool name shows in a refusal that says it was refused, and keeps showing once settled. */
async function expectRefused(app: RunningApp, names: string[], step: string) {
  const shown = () => refusals(app).then((texts) => names.every((name) => texts.some((t) => t.includes(name) && /refused|not offered/i.test(t))));
  await waitFor(`${step}: the refused cards`, shown, 20000).catch(async (error) => {
    await app.screenshot(`tool-not-offered-failure-${step}`);
    throw new Error(`${String(error)}; refusals shown: ${JSON.stringify(await refusals(app))}`);
  });
  // Not a flash: still there once the turn has settled a while.
  await new Promise((r) => setTimeout(r, 1500));
  expect(await shown(), `${step}: still shown`).toBe(true);
  await app.screenshot(`tool-not-offered-${step}`);
}

describe('a tool call the model was not offered', () => {
  it('leaves a refused card, alone in a reply or beside a call that runs, live and after a reload', { timeout: 240000 }, async () => {
    const app = await suite.start();
    await readyToChat(app, suite.provider, suite.folder, 'depot');

    // Turn 1: a reply whose only call names a tool the request does not hold.
    suite.provider.enqueue(toolCallsReply([{ id: 'call_deploy', name: 'deploy_everything', args: { target: 'prod' } }], 'Deploying.'));
    suite.provider.enqueue(textReply('I cannot deploy from here.'));
    await send(app, 'Deploy it');
    await waitForSettledReply(app, 'I cannot deploy from here.', 60000);
    await expectRefused(app, ['deploy_everything'], '01-alone');
    await reload(app, 'I cannot deploy from here.');
    await expectRefused(app, ['deploy_everything'], '01-alone-after-reload');

    // Turn 2: the same beside a read that runs, and a browser call with no page open.
    suite.provider.enqueue(
      toolCallsReply([
        { id: 'call_read', name: 'workspace_read_files', args: { paths: ['src/crate.ts'] } },
        { id: 'call_launch', name: 'launch_rockets', args: { count: 2 } },
        { id: 'call_click', name: 'browser_interact', args: { ref: 'e1', action: 'click' } },
      ]),
    );
    suite.provider.enqueue(textReply('The crate holds three.'));
    await send(app, 'Read the crate and launch');
    await waitForSettledReply(app, 'The crate holds three.', 60000);
    await expectRefused(app, ['deploy_everything', 'launch_rockets', 'browser_interact'], '02-beside-a-read');

    await reload(app, 'The crate holds three.');
    await expectRefused(app, ['deploy_everything', 'launch_rockets', 'browser_interact'], '03-after-reload');
  });
});
