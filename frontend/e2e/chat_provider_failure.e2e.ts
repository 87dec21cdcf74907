// How the window heads a turn whose provider failed, in the real app against the scripted provider
// on 127.0.0.1: a server that answers 500 ("overloaded") failed, it did not refuse the request; a
// request it answers 400 was refused. Two turns of one chat, the second after the first failed.
import { describe, expect, it } from 'vitest';

import { connectEndpoint, openFolder, send } from './harness/chatSteps';
import { chatSuite } from './harness/suite';
import { waitFor } from './harness/webdriver';

const suite = chatSuite('depot', { 'README.md': '# Depot\n' }, ['scripted-coder']);

const CASES = [
  { prompt: 'Count the crates', status: 500, message: 'overloaded', title: 'The provider\'s server failed' },
  { prompt: 'Count the pallets', status: 400, message: 'context length exceeded', title: 'Provider refused this request' },
];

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
});
