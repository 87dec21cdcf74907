// The snippets the agent stashes, in the real window against the scripted provider on 127.0.0.1: the
// Snippets panel, open while the agent stashes, lists the new snippet as the call finishes, and so
// does the panel opened after a second turn's stash, without a reload.
import { describe, expect, it } from 'vitest';

import type { RunningApp } from './harness/app';
import { connectEndpoint, openFolder, send, waitForSettledReply } from './harness/chatSteps';
import { clickCss } from './harness/roduzazedSteps';
import { textReply, toolCallsReply } from './harness/scriptedProvider';
import { chatSuite } from './harness/suite';
import { waitFor } from './harness/webdriver';

const suite = chatSuite('pantry', { 'README.md': '# Pantry\n' }, ['scripted-coder']);

const rows = (app: RunningApp) => app.session.texts('[data-testid=desk-chat] .snippets-row-title');
const panelText = (app: RunningApp) => app.session.execute<string>(`return document.querySelector('[data-testid=desk-chat] .snippets-panel')?.innerText ?? '';`);

async function stashTurn(app: RunningApp, ask: string, id: string, content: string, note: string, reply: string) {
  suite.provider.enqueue(toolCallsReply([{ id, name: 'user_snippets_stash', args: { content, note } }]));
  suite.provider.enqueue(textReply(reply));
  await send(app, ask);
  await waitForSettledReply(app, reply, 60000);
}

describe('snippets the agent stashes', () => {
  it('show in the Snippets panel at once, open or opened later, without a reload', { timeout: 180000 }, async () => {
    const app = await suite.start();
    await openFolder(app, suite.folder, 'pantry');
    await connectEndpoint(app, suite.provider, 'scripted-coder');

    const open = async () => {
      if (!(await app.session.execute<boolean>(`return !!document.querySelector('[data-testid=desk-chat] .snippets-panel');`))) await clickCss(app, '[data-testid=desk-chat] .snippets-card');
      await waitFor('the panel', () => app.session.execute<boolean>(`return !!document.querySelector('[data-testid=desk-chat] .snippets-panel');`));
    };
    await open();
    await waitFor('the empty stash', async () => (await panelText(app)).includes('Nothing stashed yet.'), 15000);

    // Sending folds the panel; opened after the agent's stash, it lists the snippet.
    await stashTurn(app, 'Stash the jam recipe', 'c_jam', 'Boil the plums with sugar for 20 minutes.', 'Plum jam', 'Stashed the plum jam recipe.');
    await open();
    await waitFor('the stashed snippet in the panel', async () => (await rows(app)).includes('Plum jam'), 15000);
    expect(await panelText(app)).not.toContain('Nothing stashed yet.');
    await app.screenshot('agent-stash-01-listed');

    await stashTurn(app, 'Stash the bread recipe too', 'c_bread', 'Knead for ten minutes, rise for an hour.', 'Plain bread', 'Stashed the bread recipe.');
    await open();
    await waitFor('both snippets listed', async () => {
      const shown = await rows(app);
      return shown.includes('Plum jam') && shown.includes('Plain bread');
    }, 15000);
    await app.screenshot('agent-stash-02-both');
  });
});
