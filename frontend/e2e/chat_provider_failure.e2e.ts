// How the window heads a turn whose provider failed, in the real app against the scripted provider
// on 127.0.0.1: a server that answers 500 ("overloaded") failed, it did not refuse the request; a
// request it answers 400 was refused. Two turns of one chat, the second after the first failed. A
// failed turn keeps its card after a reload and a restart, and the chat goes on after it.
import { describe, expect, it } from 'vitest';

import type { RunningApp } from './harness/app';
import { connectEndpoint, openFolder, readyToChat, send, waitForSettledReply } from './harness/chatSteps';
import { clickText } from './harness/roduzazedSteps';
import { textReply } from './harness/scriptedProvider';
import { chatSuite } from './harness/suite';
import { waitFor } from './harness/webdriver';

const suite = chatSuite('depot', { 'README.md': '# Depot\n' }, ['scripted-coder']);

const CASES = [
  { prompt: 'Count the crates', status: 500, message: 'overloaded', title: 'The provider\'s server failed' },
  { prompt: 'Count the pallets', status: 400, message: 'context length exceeded', title: 'Provider refused this request' },
];

/** The failure cards of the desk chat: their headings and text. */
const failureCards = (app: RunningApp) =>
  app.session.execute<{ kicker: string; title: string; text: string }[]>(
    `return [...document.querySelectorAll('[data-testid=desk-chat] [data-testid=provider-card]')].map((card) => ({ kicker: card.querySelector('.provider-card-kicker')?.textContent ?? '', title: card.querySelector('.provider-card-title')?.textContent ?? '', text: card.innerText }));`,
  );

/** Ready to chat in the folder, in a new desk chat of its own. */
async function readyInANewChat(app: RunningApp): Promise<void> {
  await readyToChat(app, suite.provider, suite.folder, 'depot');
  const deskChat = () => app.session.execute<string>(`return document.querySelector('[data-testid=desk-chat]')?.getAttribute('data-chat-id') ?? '';`);
  const before = await deskChat();
  await clickText(app, '[data-testid=history-dock] .history-dock-button', 'New chat');
  await waitFor('a new desk chat', async () => {
    const id = await deskChat();
    return id && id !== before ? id : null;
  }, 20000);
}

describe('a failed provider call in the window', () => {
  it('is headed by what happened: a server failure apart from a refusal', { timeout: 240000 }, async () => {
    const app = await suite.start();
    await openFolder(app, suite.folder, 'depot');
    await connectEndpoint(app, suite.provider, 'scripted-coder');
    for (const [index, { prompt, status, message, title }] of CASES.entries()) {
      suite.provider.setChooser((request) =>
        request.turn && JSON.stringify(request.body).includes(prompt) ? { role: 'failing', answer: { httpError: { status, body: { error: { message } } } } } : undefined,
      );
      await send(app, prompt);
      const card = await waitFor(`the failure card of "${prompt}"`, async () => {
        const cards = await app.session.execute<{ kicker: string; title: string; text: string }[]>(
          `return [...document.querySelectorAll('[data-testid=desk-chat] [data-testid=provider-card]')].map((card) => ({ kicker: card.querySelector('.provider-card-kicker')?.textContent ?? '', title: card.querySelector('.provider-card-title')?.textContent ?? '', text: card.innerText }));`,
        );
        return cards.length === index + 1 ? cards[index] : null;
      }, 120000);
      expect(card.title).toBe(title);
      expect(card.text).toContain(message);
      await app.screenshot(`chat-provider-failure-${index + 1}`);
    }
    suite.provider.setChooser(null);
  });

  it('keeps its card on its turn after a reload and a restart, and the chat goes on after it', { timeout: 240000 }, async () => {
    let app = await suite.start();
    await readyInANewChat(app);
    suite.provider.enqueue(textReply('The depot holds forty crates.'));
    await send(app, 'How many crates are there?');
    await waitForSettledReply(app, 'The depot holds forty crates.');

    suite.provider.setChooser((request) =>
      request.turn && JSON.stringify(request.body).includes('Count the barrels') ? { role: 'failing', answer: { httpError: { status: 500, body: { error: { message: 'barrel counter down' } } } } } : undefined,
    );
    await send(app, 'Count the barrels');
    const live = await waitFor('the failure card', async () => ((await failureCards(app)).length === 1 ? (await failureCards(app))[0] : null), 120000);
    expect(live.title).toBe('The provider\'s server failed');
    suite.provider.setChooser(null);

    const kept = async (when: string) => {
      const card = await waitFor(`the failure card ${when}`, async () => ((await failureCards(app)).length === 1 ? (await failureCards(app))[0] : null), 30000).catch(async (error) => {
        await app.screenshot(`chat-provider-failure-lost-${when.replace(/\W+/g, '-')}`);
        throw error;
      });
      expect(card).toEqual(live);
      const feed = await app.session.execute<string>(`return document.querySelector('[data-testid=desk-chat]')?.innerText ?? '';`);
      expect(feed.indexOf('The depot holds forty crates.')).toBeLessThan(feed.indexOf('barrel counter down'));
      expect(feed.indexOf('Count the barrels')).toBeLessThan(feed.indexOf('barrel counter down'));
    };
    await app.session.execute('window.__beforeReload = true; location.reload();');
    await waitFor('the reloaded page', async () => (await app.session.execute<boolean>('return window.__beforeReload !== true;').catch(() => false)) === true, 30000);
    await readyToChat(app, suite.provider, suite.folder, 'depot');
    await kept('after a reload');
    await app.screenshot('chat-provider-failure-3-kept-after-reload');

    await app.stop();
    app = await suite.start();
    await readyToChat(app, suite.provider, suite.folder, 'depot');
    await kept('after a restart');
    await app.screenshot('chat-provider-failure-4-kept-after-restart');

    // The chat goes on: the model reads the earlier reply and the failed message, and no empty reply.
    suite.provider.enqueue(textReply('There are twelve barrels.'));
    const asked = suite.provider.requests.length;
    await send(app, 'Try the barrels again');
    await waitForSettledReply(app, 'There are twelve barrels.');
    const request = suite.provider.requests.slice(asked).find((r) => r.turn)!;
    const messages = request.body.messages as { role: string; content?: unknown; tool_calls?: unknown }[];
    expect(JSON.stringify(messages)).toContain('The depot holds forty crates.');
    expect(messages.filter((m) => m.role === 'assistant' && !m.tool_calls && String(m.content ?? '').trim() === '')).toEqual([]);
    expect(await failureCards(app)).toEqual([live]);
  });

  it('tells a reply whose stream was cut short as cut, keeps what came of it over a reload, and the next turn reads it as cut', { timeout: 240000 }, async () => {
    const app = await suite.start();
    await readyInANewChat(app);
    suite.provider.enqueue(textReply('The depot has two doors.'));
    await send(app, 'How many doors?');
    await waitForSettledReply(app, 'The depot has two doors.');

    // Every attempt streams the start of a reply, then the body ends with neither a finish nor [DONE].
    let attempts = 0;
    suite.provider.setChooser((request) => {
      if (!request.turn || !JSON.stringify(request.body).includes('Describe the depot')) return undefined;
      attempts += 1;
      return { role: 'cut', answer: [{ text: 'The depot is long and ' }, { text: 'dark' }, { cut: 'end' }] };
    });
    await send(app, 'Describe the depot');
    const card = await waitFor('the cut card', async () => ((await failureCards(app)).length === 1 ? (await failureCards(app))[0] : null), 120000);
    expect(card.title).toBe('The answer was cut off');
    expect(card.text).toContain('The provider returned an incomplete response.');
    expect(attempts).toBe(3);
    suite.provider.setChooser(null);

    const deskText = () => app.session.execute<string>(`return document.querySelector('[data-testid=desk-chat]')?.innerText ?? '';`);
    await app.session.execute('window.__beforeReload = true; location.reload();');
    await waitFor('the reloaded page', async () => (await app.session.execute<boolean>('return window.__beforeReload !== true;').catch(() => false)) === true, 30000);
    await readyToChat(app, suite.provider, suite.folder, 'depot');
    await waitFor('the cut reply after the reload', async () => (await deskText()).includes('The depot is long and dark'), 30000);
    const keptCards = await failureCards(app);
    expect(keptCards.map((kept) => kept.title)).toEqual(['The answer was cut off']);
    expect(keptCards[0].text).toContain('The provider returned an incomplete response.');
    expect(keptCards[0].text).not.toContain('vantor.');
    await app.screenshot('chat-provider-failure-5-cut-after-reload');

    suite.provider.enqueue(textReply('It has a loading bay.'));
    const asked = suite.provider.requests.length;
    await send(app, 'Anything else?');
    await waitForSettledReply(app, 'It has a loading bay.');
    const request = suite.provider.requests.slice(asked).find((r) => r.turn)!;
    const told = JSON.stringify(request.body.messages);
    expect(told).toContain('The depot is long and dark');
    expect(told).toContain("[This reply was cut off: the provider's stream ended before the model finished it.]");
  });
});
