// How the browser edition heads a turn whose provider failed, end to end in headless chromium on the
// page scripts/serve-web serves, calling the scripted provider on 127.0.0.1 itself: a server that
// answers 500 or 503 failed, whatever code it names; a request it answers 400 was refused. Turns of one
// chat after one that went well, each after the one before failed, one failing after a round of tools,
// and every heading again after a reload.
import { describe, expect, it } from 'vitest';

import { connectEndpoint, feedText, send, waitForSettledReply } from './harness/chatSteps';
import { startChromium } from './harness/chromium';
import { textReply, toolCallsReply } from './harness/scriptedProvider';
import { waitFor } from './harness/webdriver';
import { grantedFolders, keepBrowserEditionSuite } from './browser_edition_steps';

const suite = keepBrowserEditionSuite('failures', () => suite.provider.setChooser(null));

const SERVER_FAILED = 'The provider\'s server failed';
const CASES = [
  { prompt: 'Count the crates', status: 500, error: { message: 'overloaded' }, title: SERVER_FAILED },
  { prompt: 'Count the boxes', status: 503, error: { message: 'try later', type: 'server_error' }, title: SERVER_FAILED },
  { prompt: 'Count the pallets', status: 400, error: { message: 'context length exceeded' }, title: 'Provider refused this request' },
];

const cards = () =>
  suite.browser!.session.execute<{ title: string; text: string }[]>(
    `return [...document.querySelectorAll('[data-testid=provider-card]')].map((card) => ({ title: card.querySelector('.provider-card-title')?.textContent ?? '', text: card.innerText }));`,
  );

describe('a failed provider call in the browser edition', () => {
  it('is headed by what happened, a server failure apart from a refusal, also after a reload', { timeout: 240000 }, async () => {
    const browser = (suite.browser = await startChromium('desktop'));
    await browser.session.navigate(`${suite.server.origin}/`);
    const folders = grantedFolders(browser);
    await folders.make('failures/depot', { 'README.md': '# Depot\n' });
    await folders.open('failures/depot');
    await connectEndpoint(browser, suite.provider, 'scripted-coder');
    suite.provider.enqueue(textReply('There are three aisles.'));
    await send(browser, 'How many aisles?');
    await waitForSettledReply(browser, 'There are three aisles.', 60000);

    for (const [index, { prompt, status, error, title }] of CASES.entries()) {
      suite.provider.setChooser((request) => (request.turn && JSON.stringify(request.body).includes(prompt) ? { role: 'failing', answer: { httpError: { status, body: { error } } } } : undefined));
      await send(browser, prompt);
      // A server failure is tried again before the card shows: four attempts, some seconds apart.
      const card = await waitFor(`the failure card of "${prompt}"`, async () => {
        const shown = await cards();
        return shown.length === index + 1 ? shown[index] : null;
      }, 60000);
      expect(card.title, card.text).toBe(title);
      expect(card.text).toContain(error.message);
      await browser.screenshot(`browser-edition-failures-${index + 1}`);
    }

    // A turn that read a file and wrote a line before its next call was refused.
    let asked = 0;
    suite.provider.setChooser((request) => {
      if (!request.turn || !JSON.stringify(request.body).includes('Read then fail')) return undefined;
      asked += 1;
      if (asked === 1) return { role: 'reading', answer: toolCallsReply([{ id: 'call_read', name: 'workspace_read_files', args: { paths: ['README.md'] } }], 'Reading the README first.') };
      return { role: 'failing', answer: { httpError: { status: 400, body: { error: { message: 'tool result too large' } } } } };
    });
    await send(browser, 'Read then fail');
    const late = await waitFor('the failure card after a round', async () => {
      const shown = await cards();
      return shown.length === CASES.length + 1 ? shown.at(-1)! : null;
    }, 60000);
    expect(late.title).toBe('Provider refused this request');
    expect(late.text).toContain('tool result too large');
    suite.provider.setChooser(null);

    await browser.session.refresh();
    await folders.open('failures/depot');
    const titles = await waitFor('the failure cards after the reload', async () => {
      const shown = await cards();
      return shown.length === CASES.length + 1 ? shown.map((card) => card.title) : null;
    }, 30000);
    expect(titles).toEqual([...CASES.map((entry) => entry.title), 'Provider refused this request']);
    expect(await feedText(browser)).toContain('Reading the README first.');
    await browser.screenshot('browser-edition-failures-4-after-reload');
  });

  it('tells a reply whose stream was cut short as cut, keeps what came of it, and tells the next turn\'s model so, also after a reload', { timeout: 240000 }, async () => {
    const browser = (suite.browser = await startChromium('desktop'));
    await browser.session.navigate(`${suite.server.origin}/`);
    const folders = grantedFolders(browser);
    await folders.make('failures/yard', { 'README.md': '# Yard\n' });
    await folders.open('failures/yard');
    await connectEndpoint(browser, suite.provider, 'scripted-coder');
    suite.provider.enqueue(textReply('The yard has two gates.'));
    await send(browser, 'How many gates?');
    await waitForSettledReply(browser, 'The yard has two gates.', 60000);

    // Every attempt of the second turn streams the start of a reply, then the stream ends without a finish or
    // [DONE]: the body ends cleanly, or the connection is reset.
    let cutAttempts = 0;
    suite.provider.setChooser((request) => {
      if (!request.turn || !JSON.stringify(request.body.messages.at(-1)).includes('Describe the yard')) return undefined;
      cutAttempts += 1;
      return { role: 'cut', answer: [{ text: 'The yard is paved and ' }, { text: 'holds' }, { cut: cutAttempts % 2 === 1 ? 'end' : 'reset' }] };
    });
    await send(browser, 'Describe the yard');
    const card = await waitFor('the card of the cut reply', async () => {
      const shown = await cards();
      return shown.length === 1 ? shown[0] : null;
    }, 60000);
    expect(card.title, card.text).toBe('The answer was cut off');
    expect(card.text).toContain('The provider returned an incomplete response.');
    expect(cutAttempts).toBe(4);
    await waitFor('the part of the reply that came', async () => (await feedText(browser)).includes('The yard is paved and holds'), 15000);
    await browser.screenshot('browser-edition-failures-5-cut');
    suite.provider.setChooser(null);

    // The next turn goes as usual; its model reads the cut reply as cut, not as a whole answer.
    suite.provider.enqueue(textReply('It has a shed too.'));
    await send(browser, 'Anything else?');
    await waitForSettledReply(browser, 'It has a shed too.', 60000);
    const asked = suite.provider.requests.filter((request) => request.turn).at(-1)!.body.messages as { role: string; content: unknown }[];
    const told = asked.map((message) => `${message.role}: ${typeof message.content === 'string' ? message.content : JSON.stringify(message.content)}`).join('\n');
    expect(told).toContain('user: How many gates?\nassistant: The yard has two gates.\nuser: Describe the yard\nassistant: The yard is paved and holds');
    expect(told).toContain("[This reply was cut off: the provider's stream ended before the model finished it.]");
    expect(told).toContain('user: Anything else?');

    // After a reload the cut turn still shows what came of its reply, with its card.
    await browser.session.refresh();
    await folders.open('failures/yard');
    await waitFor('the cut reply after the reload', async () => (await feedText(browser)).includes('The yard is paved and holds'), 30000);
    const after = await waitFor('the cut card after the reload', async () => {
      const shown = await cards();
      return shown.length === 1 ? shown[0] : null;
    }, 30000);
    expect(after.title).toBe('The answer was cut off');
    expect(await feedText(browser)).toContain('It has a shed too.');
    await browser.screenshot('browser-edition-failures-6-cut-after-reload');
  });
});
