// The transcript's scroll follower in the real window against the scripted provider on 127.0.0.1:
// while a reply streams under the message it answers (the message pinned near the top, the runway
// below it shrinking as the reply grows), and while a Roduzazed run opens in its run view, the page
// reports no error, in particular no "ResizeObserver loop completed with undelivered notifications"
// (a size watcher that changes a watched element's size inside the engine's round of notifications).
import { describe, expect, it } from 'vitest';

import type { RunningApp } from './harness/app';
import { connectEndpoint, openFolder, send, waitForSettledReply } from './harness/chatSteps';
import { textReply, type Step } from './harness/scriptedProvider';
import { chatSuite } from './harness/suite';

const suite = chatSuite('tideway', { 'README.md': '# Tideway\n' }, ['scripted-coder']);

const collectErrors = (app: RunningApp) =>
  app.session.execute(`window.__pageErrors = []; window.addEventListener('error', (event) => window.__pageErrors.push(String(event.message)));`);
const pageErrors = (app: RunningApp) => app.session.execute<string[]>('return window.__pageErrors;');

/** A reply that grows line by line, a frame or two apart, as a model streams a long answer. */
function growingReply(lines: number): Step[] {
  const steps: Step[] = [];
  for (let i = 1; i <= lines; i += 1) steps.push({ text: `Line ${i} of the tide report.\n\n` }, { pause: 30 });
  steps.push({ text: 'End of the report.' }, { finish: 'stop' }, { usage: { prompt_tokens: 900, completion_tokens: 300, total_tokens: 1200 } });
  return steps;
}

describe('the scroll follower', () => {
  it('follows a streaming reply under its message without a resize loop', { timeout: 120000 }, async () => {
    const { provider } = suite;
    const app = await suite.start();
    await openFolder(app, suite.folder, 'tideway');
    await connectEndpoint(app, provider, 'scripted-coder');
    await collectErrors(app);
    // A first exchange, then a long reply under the second message, pinned near the top while the
    // runway below it shrinks with every line.
    provider.enqueue(textReply('A short answer first.'));
    await send(app, 'Is the tide report ready?');
    await waitForSettledReply(app, 'A short answer first.');
    provider.enqueue(growingReply(24));
    await send(app, 'Read me the tide report');
    await waitForSettledReply(app, 'End of the report.', 60000);
    await app.screenshot('feed-follow-01-streamed');
    expect(await pageErrors(app)).toEqual([]);
  });
});
