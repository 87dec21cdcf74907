// Small truths of the desktop window, each in the real app: the conversation rail names the
// assistant as the window does, and an update check that finds neither source says why in the
// console line the shell writes.
import { describe, expect, it } from 'vitest';

import { appBinary, freePort, startApp } from './harness/app';
import { connectEndpoint, openFolder, send, waitForSettledReply } from './harness/chatSteps';
import { textReply } from './harness/scriptedProvider';
import { chatSuite } from './harness/suite';
import { waitFor } from './harness/webdriver';

const suite = chatSuite('lantern-desk', { 'README.md': '# Lantern\n', 'src/lamp.ts': 'export const lamp = "on";\n' }, ['scripted-coder']);

const longReply = (topic: string) =>
  Array.from({ length: 40 }, (_, index) => `Line ${index + 1} about the ${topic}: the lantern keeps its wick trimmed.`).join('\n\n');

describe('the window says things in its own words', () => {
  it('names the assistant in the conversation rail as the window does, over several turns', { timeout: 120000 }, async () => {
    const { provider } = suite;
    const app = await suite.start();
    await openFolder(app, suite.folder, 'lantern-desk');
    await connectEndpoint(app, provider, 'scripted-coder');
    for (const topic of ['wick', 'glass', 'oil']) {
      provider.enqueue(textReply(longReply(topic)));
      await send(app, `Tell me about the ${topic}.`);
      await waitForSettledReply(app, `Line 40 about the ${topic}`);
    }
    const labels = await waitFor('the conversation rail', async () => {
      const found = await app.session.execute<string[]>(`return [...document.querySelectorAll('.rail-notch')].map((b) => b.getAttribute('aria-label'));`);
      return found.length >= 6 ? found : null;
    });
    expect(labels).toContain('Jump to message from You');
    expect(labels).toContain('Jump to message from Quorvex');
    expect(labels.every((label) => label === 'Jump to message from You' || label === 'Jump to message from Quorvex')).toBe(true);
    expect(await app.session.findByText('.brand-word', 'Quorvex')).not.toBeNull();
    await app.screenshot('desk-truths-01-conversation-rail');
  });

  it('says why an update check found neither the policy nor the updater', { timeout: 120000 }, async () => {
    // Nothing listens on this port: the updater's request is refused on this computer.
    const refused = await freePort();
    const app = (suite.app = await startApp(suite.home, appBinary, { QUORVEX_DEVTOOLS: '1', QUORVEX_UPDATE_ENDPOINT: `http://127.0.0.1:${refused}/updates` }));
    await waitFor('the folder back', () => app.session.findByText('.workspace-folder-name', 'lantern-desk'), 30000);
    // The first check runs by itself a little after the window starts; this only bounds a hang.
    const line = await waitFor('the failed check in the console', async () => app.log().split('\n').find((entry) => entry.includes('[desktop-update] check failed')) ?? null, 60000);
    expect(line).toContain('the policy: No web service address is set');
    expect(line).toContain(`the updater: `);
    expect(line).toContain(`127.0.0.1:${refused}`);
    const updater = app.log().split('\n').find((entry) => entry.includes('[desktop-update] updater check failed'))!;
    expect(updater).toContain(`127.0.0.1:${refused}`);
  });
});
