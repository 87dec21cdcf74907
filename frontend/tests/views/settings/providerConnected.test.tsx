// A custom endpoint connected from the start view or the API keys dialog reaches the vendor's tag
// as "custom_model_provider_connected" through the window's instruments, with the provider named
// "custom" (never the address typed) and the view it came from; a failed connection test sends
// nothing. The endpoint is a real OpenAI-compatible model list on 127.0.0.1.
import { createServer, type Server } from 'node:http';
import { act } from 'react';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';

import { useWindowInstruments } from '../../../src/analytics/useWindowInstruments';
import { LlmProvider } from '../../../src/llm/LlmProvider';
import { ApiKeysDialog } from '../../../src/views/settings/ApiKeysDialog';
import { ProviderStartView } from '../../../src/views/settings/ProviderStartView';
import { testRoot } from '../../support/testRoot';

const page = testRoot();
const tagPage = window as any;

let server: Server;
let base = '';
let modelsStatus = 200;

beforeAll(async () => {
  server = createServer((request, response) => {
    const ok = modelsStatus === 200 && request.url === '/v1/models';
    response.writeHead(ok ? 200 : modelsStatus === 200 ? 404 : modelsStatus, { 'content-type': 'application/json', connection: 'close' });
    response.end(JSON.stringify(ok ? { data: [{ id: 'local-coder' }] } : { error: { message: 'models are resting' } }));
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const address = server.address();
  base = `http://127.0.0.1:${typeof address === 'object' && address ? address.port : 0}`;
});
afterAll(() => new Promise<void>((resolve) => server.close(() => resolve())));

beforeEach(() => {
  localStorage.clear();
  modelsStatus = 200;
  tagPage.gtag = vi.fn();
  tagPage.__vantorTag = { measurementId: 'G-TEST', initialPageView: '/', crossDomains: [], contentGroup: 'app' };
});
afterEach(() => {
  delete tagPage.gtag;
  delete tagPage.__vantorTag;
});

function Window({ view }: { view: 'start' | 'keys' }) {
  useWindowInstruments('desktop');
  return view === 'start' ? <ProviderStartView /> : <ApiKeysDialog open onClose={() => {}} />;
}

const buttonNamed = (text: string) =>
  Array.from(document.body.querySelectorAll('button')).find((button) => button.textContent?.trim() === text) as HTMLButtonElement | undefined;

async function click(text: string) {
  const button = await vi.waitFor(() => {
    const found = buttonNamed(text);
    if (!found || found.disabled) throw new Error(`no enabled button "${text}"`);
    return found;
  }, { timeout: 20000 });
  await act(async () => button.click());
}

async function typeInto(selector: string, value: string) {
  const field = document.body.querySelector(selector) as HTMLInputElement;
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
  await act(async () => {
    setter.call(field, value);
    field.dispatchEvent(new Event('input', { bubbles: true }));
  });
}

const connectionEvents = () => (tagPage.gtag as ReturnType<typeof vi.fn>).mock.calls.filter((call) => call[1] === 'custom_model_provider_connected');

async function connectCustomEndpoint(view: 'start' | 'keys', opener: string) {
  act(() =>
    page.root.render(
      <LlmProvider>
        <Window view={view} />
      </LlmProvider>,
    ),
  );
  await click(opener);
  await click('Custom URL');
  await typeInto('input[name="endpoint-url"]', `${base}/v1/chat/completions`);
  await click('Test connection');
}

describe('a custom endpoint connected from a settings view', { timeout: 60000 }, () => {
  it.each([
    { view: 'start' as const, opener: 'Use a custom model endpoint (beta)', source: 'empty_state' },
    { view: 'keys' as const, opener: 'Add', source: 'api_keys_modal' },
  ])('from the $view view reports provider "custom" and source "$source"', async ({ view, opener, source }) => {
    await connectCustomEndpoint(view, opener);
    await vi.waitFor(() => expect(connectionEvents()).toHaveLength(1), { timeout: 20000 });
    expect(connectionEvents()[0]).toEqual([
      'event',
      'custom_model_provider_connected',
      { send_to: 'G-TEST', content_group: 'app', provider: 'custom', source },
    ]);
  });

  it('reports nothing when the connection test fails', async () => {
    modelsStatus = 500;
    await connectCustomEndpoint('start', 'Use a custom model endpoint (beta)');
    await vi.waitFor(() => expect(document.body.querySelector('.settings-error[role="alert"]')).not.toBeNull(), { timeout: 20000 });
    expect(connectionEvents()).toEqual([]);
  });
});
