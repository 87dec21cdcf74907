// Steps of the change record as a user reviews it: the agent's calls streamed in pieces, the
// changes chip and changelog, undo of a file's latest change, and a reload or restart that must
// bring the chat back.
import type { RunningApp } from './app';
import { connectEndpoint, feedText, folderBack, lastAssistantText, openFolder, waitForSettledReply } from './chatSteps';
import type { Step } from './scriptedProvider';
import type { ChatSuite } from './suite';
import { waitFor } from './webdriver';

export const RECORDS_MODEL = 'scripted-coder';

export function calls(list: { id: string; name: string; args: Record<string, unknown> }[]): Step[] {
  const steps: Step[] = [];
  list.forEach((call, index) => {
    const json = JSON.stringify(call.args);
    steps.push({ toolCall: { index, id: call.id, name: call.name, arguments: json.slice(0, 7) } });
    for (let at = 7; at < json.length; at += 7) steps.push({ toolCall: { index, arguments: json.slice(at, at + 7) } });
  });
  steps.push({ finish: 'tool_calls' }, { usage: { prompt_tokens: 900, completion_tokens: 40, total_tokens: 940 } });
  return steps;
}

export const js = <T>(app: RunningApp, script: string) => app.session.execute<T>(script);
export const editLabels = (app: RunningApp) => app.session.texts('[data-testid=thread-feed] [data-testid=mutation-row] .tool-mutation-label');
export const chipText = (app: RunningApp) => js<string>(app, `return document.querySelector('[data-testid=changes-chip]')?.textContent ?? '';`);
export const listedPaths = (app: RunningApp) => app.session.texts('.changes-panel .changes-path');

export async function startChat(suite: ChatSuite, name: string): Promise<RunningApp> {
  const app = await suite.start();
  await openFolder(app, suite.folder, name);
  await connectEndpoint(app, suite.provider, RECORDS_MODEL);
  return app;
}

export async function restart(suite: ChatSuite, app: RunningApp, name: string, until: string): Promise<RunningApp> {
  await app.stop();
  const next = await suite.start();
  await folderBack(next, name);
  await waitFor(`"${until}" after the restart`, async () => (await feedText(next)).includes(until), 30000);
  return next;
}

export async function reload(app: RunningApp, until: string) {
  await js(app, 'window.__beforeReload = true; location.reload();');
  await waitFor('the reloaded page', async () => (await js<boolean>(app, 'return window.__beforeReload !== true;').catch(() => false)) === true, 30000);
  await waitFor(`"${until}" after the reload`, async () => (await feedText(app)).includes(until), 30000);
}

export async function openChangelog(app: RunningApp) {
  if (await app.session.find('.changes-panel').catch(() => null)) return;
  await app.session.click(await waitFor('the changes chip', () => app.session.find('[data-testid=changes-chip]'), 20000));
  await waitFor('the changelog', () => app.session.find('.changes-panel'));
}

export async function clickUndo(app: RunningApp, path: string) {
  await openChangelog(app);
  await app.session.click(await waitFor(`the undo of ${path}`, () => app.session.find(`.changes-panel button[title="Undo latest change to ${path}"]`), 30000));
}

/** Waits for the reply, approving every ask of the turn on the way. */
export async function settleApproving(app: RunningApp, reply: string) {
  await waitFor(`the reply "${reply}", approving each ask`, async () => {
    const approve = await app.session.findByText('[data-testid=approval-row] button', 'Approve');
    if (approve) {
      await app.session.click(approve).catch(() => undefined);
      return false;
    }
    return (await lastAssistantText(app)).includes(reply);
  }, 60000);
  await waitForSettledReply(app, reply, 60000);
}
