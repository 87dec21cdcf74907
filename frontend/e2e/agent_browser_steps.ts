// The agent browser's turn as the window tests drive it: a shop page served on 127.0.0.1 that the agent opens,
// types into, clicks and photographs in a real headless chromium, each step picking its element from the live
// browser section of the request it answers; and what the chat shows of it (its strips and its screenshots).
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';

import { afterAll, beforeAll } from 'vitest';

import type { RunningApp } from './harness/app';
import { send, waitForSettledReply } from './harness/chatSteps';
import { textReply, toolCallsReply, type ScriptedProvider } from './harness/scriptedProvider';
import { waitFor } from './harness/webdriver';

type DrivenWindow = Pick<RunningApp, 'session'>;

const SHOP = `<!DOCTYPE html><html><head><title>Fixture shop</title></head><body>
<h1>Fixture shop</h1>
<label for="item">Item name</label> <input id="item" type="text">
<button id="add" onclick="document.getElementById('status').textContent = 'Added: ' + document.getElementById('item').value">Add to basket</button>
<p id="status">Basket empty</p></body></html>`;

/** The shop served on 127.0.0.1 for the file's tests; its address once they run. */
export function fixtureShop(): { url: () => string } {
  let pages: Server | null = null;
  let address = '';
  beforeAll(async () => {
    const server = createServer((request, response) => {
      response.writeHead(request.url === '/shop' ? 200 : 404, { 'content-type': 'text/html; charset=utf-8' });
      response.end(request.url === '/shop' ? SHOP : 'not here');
    });
    pages = server;
    await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
    address = `http://127.0.0.1:${(server.address() as AddressInfo).port}/shop`;
  });
  afterAll(() => new Promise<void>((resolve) => (pages ? pages.close(() => resolve()) : resolve())));
  return { url: () => address };
}

let browserTurns = 0;

/**
 * The agent browser's turn: open the shop, type, click, take a screenshot. Gives the turn's closing reply,
 * its own in the chat.
 */
export async function browserSteps(window: DrivenWindow, provider: ScriptedProvider, shopUrl: string): Promise<string> {
  browserTurns += 1;
  const closing = `The pen is in the basket (turn ${browserTurns}).`;
  const answered = (body: Record<string, any>, id: string) => (body.messages ?? []).some((m: any) => m.role === 'tool' && m.tool_call_id === id);
  const refOf = (body: Record<string, any>, label: string) => JSON.stringify(body).match(new RegExp(`\\[(e\\d+)\\][^\\[]*${label}`))?.[1] ?? 'e0';
  provider.setChooser((request) => {
    if (!request.turn || !JSON.stringify(request.body).includes('fixture shop')) return undefined;
    const body = request.body;
    const reply = (calls: Parameters<typeof toolCallsReply>[0]) => ({ role: 'browser', answer: toolCallsReply(calls) });
    if (!answered(body, 'call_open')) return reply([{ id: 'call_open', name: 'browser_inspect_page', args: { url: shopUrl } }]);
    if (!answered(body, 'call_type')) return reply([{ id: 'call_type', name: 'browser_interact', args: { action: 'type', target: refOf(body, 'Item name'), text: 'blue pen' } }]);
    if (!answered(body, 'call_click')) return reply([{ id: 'call_click', name: 'browser_interact', args: { action: 'click', target: refOf(body, 'Add to basket') } }]);
    if (!answered(body, 'call_shot')) return reply([{ id: 'call_shot', name: 'browser_view', args: { action: 'screenshot' } }]);
    return { role: 'browser', answer: textReply(closing) };
  });
  await send(window, 'Put a blue pen in the fixture shop\'s basket.');
  await waitForSettledReply(window, closing, 120000);
  return closing;
}

/** Every strip's text, its details opened first. */
export async function stripTexts(window: DrivenWindow): Promise<string[]> {
  await window.session.execute(`for (const b of document.querySelectorAll('[data-testid=tool-strip] .tool-summary')) if (b.getAttribute('aria-expanded') === 'false') b.click();`);
  return window.session.execute<string[]>(`return [...document.querySelectorAll('[data-testid=tool-strip]')].map((strip) => strip.innerText);`);
}

/** The strips once two looks in a row agree. */
export async function settledStrips(window: DrivenWindow, step: string): Promise<string[]> {
  let last = '';
  return waitFor(`the tool strips ${step}`, async () => {
    const texts = await stripTexts(window);
    const now = JSON.stringify(texts);
    const same = now === last && texts.length > 0;
    last = now;
    return same ? texts : null;
  }, 30000);
}

/** The screenshots shown, each as its image's address once it has loaded. */
export const pictures = (window: DrivenWindow) =>
  window.session.execute<string[]>(`return [...document.querySelectorAll('.tool-screenshot img')].filter((img) => img.complete && img.naturalWidth > 0).map((img) => img.src);`);

/** This turn's four steps as their strips name them (the last four strips, one step each). */
export const stepFaces = (strips: string[]) => strips.slice(-4).map((strip) => strip.split('\n').find((line) => line.startsWith('Agent Browser')));

export const FOUR_STEPS = ['Agent Browser: 127.0.0.1', 'Agent Browser: Typed', 'Agent Browser: Clicked e2', 'Agent Browser: Snapshot'];
