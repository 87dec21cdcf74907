// The steps a person takes to chat in the window: open the project folder,
// connect an OpenAI-compatible endpoint and choose its model, send a message,
// and wait for the reply to settle.
import { readFileSync, realpathSync } from 'node:fs';

import { lastWorkspace, type RunningApp } from './app';

/** A window the steps drive: the desktop app or a browser page. */
type DrivenWindow = Pick<RunningApp, 'session'>;
import { textReply, type ScriptedProvider } from './scriptedProvider';
import { waitFor } from './webdriver';

/** Types into the input named `name` as a person would. */
export async function typeInto(app: DrivenWindow, name: string, text: string) {
  const input = await app.session.find(`input[name="${name}"]`);
  await app.session.click(input);
  await app.session.type(input, text);
}

/** How many lines of the dialog answers file the app has taken (it keeps the count beside the file). */
function answersTaken(app: RunningApp): number {
  try {
    return Number(readFileSync(`${app.home.answersFile}.taken`, 'utf8').trim()) || 0;
  } catch {
    return 0;
  }
}

export async function openFolder(app: RunningApp, folder: string, name: string) {
  await waitFor('the get-started stage', () => app.session.findByText('h2', 'Get started'));
  app.answerNextDialog(folder);
  const before = answersTaken(app);
  // The start view holds still from its first frame, so one press lands on the button.
  const button = await waitFor('the Open Folder button', () => app.session.findByText('button', 'Open Folder'));
  await app.session.click(button);
  await waitFor('the folder dialog answered', async () => answersTaken(app) !== before, 20000);
  await waitFor('the folder open', () => app.session.findByText('.workspace-folder-name', name));
}

/** After a restart on the same data home: the window is back on the folder it had, by itself. */
export async function folderBack(app: RunningApp, name: string) {
  await waitFor('the folder back', () => app.session.findByText('.workspace-folder-name', name), 30000);
}

/** The folder open: through the folder dialog, or back by itself when the app opened it last on this data home. */
export async function openOrFindFolder(app: RunningApp, folder: string, name: string) {
  if (lastWorkspace(app.home) === realpathSync(folder)) await folderBack(app, name);
  else await openFolder(app, folder, name);
}

/** From the start view: a custom endpoint at the provider's address, then its model in the picker. */
export async function connectEndpoint(app: DrivenWindow, provider: ScriptedProvider, model: string) {
  const session = app.session;
  await session.click((await waitFor('the start view', () => session.findByText('button', 'Use a custom model endpoint (beta)')))!);
  await session.click((await waitFor('the presets', () => session.findByText('button', 'Custom URL')))!);
  await typeInto(app, 'endpoint-url', provider.chatUrl);
  await session.click((await session.findByText('button', 'Test connection'))!);
  // "Verified" shows for half a second before the dialog closes with the endpoint connected; a busy
  // machine can take longer than that between two looks, so the connected endpoint counts too.
  await waitFor(
    'the verified connection',
    async () =>
      (await session.texts('.settings-ok')).some((text) => text.startsWith('Verified')) ||
      (await session.execute<boolean>(
        `return !document.querySelector('.endpoint-dialog') && (document.querySelector('[data-testid=model-picker]')?.textContent ?? '').startsWith('Custom endpoint');`,
      )),
  );
  const picker = await waitFor('the model picker', () => session.find('[data-testid=model-picker]'), 20000);
  await session.click(picker);
  await session.click((await waitFor('the endpoint model', () => session.findByText('.picker-row-label', model)))!);
  await waitFor('the chosen model', async () => (await session.execute<string>(`return document.querySelector('[data-testid=model-picker]')?.textContent ?? '';`)) === `Custom endpoint: ${model}`);
}

export async function send(app: DrivenWindow, text: string) {
  const box = await waitFor('the composer', () => app.session.find('[data-testid=composer-input]'));
  await app.session.click(box);
  await app.session.type(box, `${text}\uE007`);
}

export const feedText = (app: DrivenWindow) => app.session.execute<string>(`return document.querySelector('[data-testid=thread-feed]')?.innerText ?? '';`);

export const lastAssistantText = (app: DrivenWindow) =>
  app.session.execute<string>(`const blocks = document.querySelectorAll('[data-testid=assistant-block]'); return blocks.length ? blocks[blocks.length - 1].innerText : '';`);

/**
 * Keeps, in the page, the text of every approval row that ever enters the document, however briefly
 * (a row added and taken away between two looks of the test is still seen).
 */
export const watchApprovals = (app: DrivenWindow) =>
  app.session.execute(
    `window.__approvalsSeen = [];
     new MutationObserver((records) => {
       for (const record of records) for (const node of record.addedNodes) {
         if (!(node instanceof Element)) continue;
         const rows = node.matches('[data-testid=approval-row]') ? [node] : [...node.querySelectorAll('[data-testid=approval-row]')];
         for (const row of rows) window.__approvalsSeen.push(row.textContent);
       }
     }).observe(document.body, { childList: true, subtree: true });`,
  );

/** The texts of the approval rows seen since watchApprovals. */
export const approvalsSeen = (app: DrivenWindow) => app.session.execute<string[]>('return window.__approvalsSeen ?? [];');

export async function waitForSettledReply(app: DrivenWindow, text: string, timeoutMs = 30000) {
  await waitFor(`the reply "${text}"`, async () => (await lastAssistantText(app)).includes(text), timeoutMs);
  await waitFor(
    'the turn to settle',
    () => app.session.execute<boolean>(`const b = document.querySelectorAll('[data-testid=assistant-block]'); return b.length > 0 && b[b.length - 1].dataset.blockSettled === 'true';`),
    timeoutMs,
  );
}

/** One turn answered by the scripted provider with a plain reply: sent, and the reply drawn and settled. */
export async function replyTurn(app: DrivenWindow, provider: ScriptedProvider, ask: string, reply: string) {
  provider.enqueue(textReply(reply));
  await send(app, ask);
  await waitForSettledReply(app, reply);
}

/**
 * The folder open and a model to chat with: after a restart the window is back on its folder with
 * the endpoint it had; on a first start the folder dialog opens it and the endpoint is connected.
 */
export async function readyToChat(app: RunningApp, provider: ScriptedProvider, folder: string, name: string, model = 'scripted-coder') {
  await openOrFindFolder(app, folder, name);
  const seen = await waitFor('the composer or the start view', async () =>
    (await app.session.findAll('[data-testid=desk-chat] [data-testid=composer-input]')).length ? 'composer' : (await app.session.findByText('button', 'Use a custom model endpoint (beta)')) ? 'start' : null,
  20000);
  if (seen === 'start') await connectEndpoint(app, provider, model);
}
