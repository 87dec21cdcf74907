// The desktop window's layout at its smallest size, in the real app against the scripted provider
// on 127.0.0.1: the desk composer keeps a usable width beside the files dock with several side
// chats docked in the rail, its controls clear of the folder's chat history.
import { execFileSync } from 'node:child_process';
import { describe, expect, it } from 'vitest';

import type { RunningApp } from './harness/app';
import { connectEndpoint, openOrFindFolder, send, waitForSettledReply } from './harness/chatSteps';
import { textReply, toolCallsReply } from './harness/scriptedProvider';
import { clickCss, clickText } from './harness/roduzazedSteps';
import { chatSuite } from './harness/suite';
import { waitFor } from './harness/webdriver';

const suite = chatSuite('quay', { 'README.md': '# Quay\n', 'src/main.ts': 'export const berth = 7;\n' }, ['scripted-coder']);

const js = <T>(app: RunningApp, script: string, ...args: unknown[]) => app.session.execute<T>(script, ...args);

function resizeWindow(width: number, height: number): void {
  const ids = execFileSync('xdotool', ['search', '--onlyvisible', '--name', 'Quorvex'], { encoding: 'utf8' }).trim().split(/\s+/);
  execFileSync('xdotool', ['windowsize', '--sync', ids[0], String(width), String(height)]);
}

interface Box { left: number; right: number; top: number; bottom: number; width: number }

/** Where the desk composer's parts and its neighbours lie. */
const layout = (app: RunningApp) =>
  js<Record<string, Box | Box[] | null>>(
    app,
    `const box = (el) => { if (!el) return null; const r = el.getBoundingClientRect(); return { left: Math.round(r.left), right: Math.round(r.right), top: Math.round(r.top), bottom: Math.round(r.bottom), width: Math.round(r.width) }; };
     const desk = document.querySelector('[data-testid=desk-chat]');
     return {
       input: box(desk?.querySelector('[data-testid=composer-input]')),
       send: box(desk?.querySelector('[data-testid=composer-send]')),
       picker: box(desk?.querySelector('[data-testid=model-picker]')),
       files: box(document.querySelector('.workspace-surface')),
       history: box(document.querySelector('[data-testid=history-dock]')),
       tabs: [...document.querySelectorAll('.dock-tab')].map(box),
       rail: box(document.querySelector('.dock-rail') ?? document.querySelector('.side-chat-dock')),
     };`,
  );

/** Connects the scripted endpoint when the window asks for a model (a first start of the home). */
async function connectWhenAsked(app: RunningApp) {
  const ready = await waitFor('the composer or the start view', async () =>
    (await app.session.findAll('[data-testid=desk-chat] [data-testid=composer-input]')).length ? 'composer' : (await app.session.findByText('button', 'Use a custom model endpoint (beta)')) ? 'start' : null,
  20000);
  if (ready === 'start') await connectEndpoint(app, suite.provider, 'scripted-coder');
}

/** Where the question card lies against the chat surface and the files dock. */
const questionPlace = (app: RunningApp) =>
  js<{ card: Box; body: Box; files: Box; spilled: string[] } | null>(
    app,
    `const box = (el) => { const r = el.getBoundingClientRect(); return { left: Math.round(r.left), right: Math.round(r.right), top: Math.round(r.top), bottom: Math.round(r.bottom), width: Math.round(r.width) }; };
     const card = document.querySelector('[data-testid=desk-chat] [data-testid=question-card]');
     const files = document.querySelector('.workspace-surface');
     if (!card || !files) return null;
     // What spills out of the card: an element wider than the card's inside, or text running past its own box.
     const inner = card.getBoundingClientRect();
     const spilled = [...card.querySelectorAll('*')]
       .filter((el) => el.getClientRects().length && (el.getBoundingClientRect().right > inner.right + 0.5 || el.scrollWidth > el.clientWidth + 1))
       .map((el) => el.tagName.toLowerCase() + '.' + el.className + ': ' + el.textContent.slice(0, 40));
     return { card: box(card), body: box(document.querySelector('.chat-body')), files: box(files), spilled };`,
  );

describe('the desk at the smallest window', () => {
  it('keeps the composer usable beside the files dock with four side chats docked', { timeout: 240000 }, async () => {
    const app = await suite.start();
    await openOrFindFolder(app, suite.folder, 'quay');
    await connectWhenAsked(app);
    const floating = () => js<string[]>(app, `return [...document.querySelectorAll('[data-testid=side-chat-float]')].map((p) => p.dataset.roomId);`);
    for (let index = 0; index < 4; index += 1) {
      await clickCss(app, '.dock-add');
      await clickText(app, '.dock-menu-item', 'New side chat');
      const room = await waitFor('a floating side chat', async () => (await floating())[0], 20000);
      await clickCss(app, `[data-testid=side-chat-float][data-room-id="${room}"] [aria-label="Dock to side rail"]`);
      await waitFor('the side chat docked', async () => (await floating()).length === 0);
    }
    resizeWindow(980, 680);
    await waitFor('the smallest window', async () => (await js<number>(app, 'return innerWidth;')) <= 980, 10000);
    const overlaps = (a: Box, b: Box) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    // The dock reaches its folded width and the composer its own over a frame or two after the resize.
    const small = await waitFor('the composer laid out beside the files dock', async () => {
      const seen = await layout(app);
      const input = seen.input as Box | null;
      const files = seen.files as Box | null;
      return input && files && input.width >= 200 && (seen.send as Box).right <= files.left ? seen : null;
    }, 10000).catch(async (error) => {
      console.log('the layout at 980x680:', JSON.stringify(await layout(app)));
      await app.screenshot('desk-layout-failure-980x680');
      throw error;
    });
    const [input, send, picker, files, history, rail] = ['input', 'send', 'picker', 'files', 'history', 'rail'].map((key) => small[key] as Box);
    expect(input.width).toBeGreaterThanOrEqual(200);
    for (const part of [input, send, picker]) {
      expect(part.right).toBeLessThanOrEqual(files.left);
      expect(overlaps(part, history)).toBe(false);
      expect(overlaps(part, rail)).toBe(false);
    }
    // Every docked side chat keeps a tab in the rail.
    expect((small.tabs as Box[]).length).toBe(4);
    for (const tab of small.tabs as Box[]) expect(tab.width).toBeGreaterThanOrEqual(40);
    await app.screenshot('desk-layout-01-980x680-four-side-chats');

    // The composer takes what it is given and types as a person would.
    const box = await app.session.find('[data-testid=desk-chat] [data-testid=composer-input]');
    await app.session.click(box);
    await app.session.type(box, 'Moor the boat at berth seven.');
    expect(await js<string>(app, `return document.querySelector('[data-testid=desk-chat] [data-testid=composer-input]').value;`)).toBe('Moor the boat at berth seven.');

    // Back at the default size the tabs show their titles again.
    resizeWindow(1584, 990);
    await waitFor('the default window', async () => (await js<number>(app, 'return innerWidth;')) > 1500, 10000);
    await waitFor('the tabs unfolded', async () => {
      const seen = await layout(app);
      return (seen.tabs as Box[]).every((tab) => tab.width >= 100) ? true : null;
    }, 10000);
    await app.screenshot('desk-layout-02-1584x990-four-side-chats');
  });

  it('draws the clarifying question inside the chat surface, clear of the files dock, at both sizes', { timeout: 240000 }, async () => {
    const { provider } = suite;
    const app = await suite.start();
    await openOrFindFolder(app, suite.folder, 'quay');
    await connectWhenAsked(app);
    resizeWindow(1584, 990);
    for (const [round, size] of [[1, [1584, 990]], [2, [980, 680]]] as const) {
      provider.enqueue(
        toolCallsReply([
          {
            id: `call_ask_${round}`,
            name: 'user_ask_question',
            args: {
              questions: [
                {
                  id: 'berth',
                  prompt: 'Which berth should the ferry from the northern harbour use when the tide is low, as src/harbour/northern/ferry/berthAllocationSchedule.generated.ts says?',
                  options: [
                    { id: 'seven', label: 'Berth seven, by the long breakwater' },
                    { id: 'nine', label: 'Berth nine, beside the fuel quay' },
                    { id: 'twelve', label: 'Berth twelve, at the far end of the pier' },
                    { id: 'table', label: 'src/harbour/northern/ferry/berthAllocationTable.ts' },
                  ],
                },
              ],
            },
          },
        ]),
      );
      provider.enqueue(textReply(`Berth nine it is (${round}).`));
      resizeWindow(size[0], size[1]);
      await waitFor('the window size', async () => (await js<number>(app, 'return innerWidth;')) === size[0], 10000);
      await send(app, `Where should the ferry berth? (${round})`);
      const place = await waitFor('the question card', () => questionPlace(app), 30000);
      await app.screenshot(`desk-layout-0${round + 2}-question-${size[0]}x${size[1]}`);
      expect(place.card.right).toBeLessThanOrEqual(place.files.left);
      expect(place.card.right).toBeLessThanOrEqual(place.body.right);
      expect(place.card.left).toBeGreaterThanOrEqual(place.body.left);
      expect(place.spilled).toEqual([]);
      await app.session.click((await app.session.findByText('[data-testid=desk-chat] [data-testid=question-card] .question-option', 'Berth nine, beside the fuel quay'))!);
      await app.session.click((await app.session.findByText('[data-testid=desk-chat] [data-testid=question-card] .question-submit', 'Submit'))!);
      await waitForSettledReply(app, `Berth nine it is (${round}).`);
    }
    resizeWindow(1584, 990);
  });
});
