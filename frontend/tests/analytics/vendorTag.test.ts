// The vendor's tag: silent without it, a page view only for a page the shell
// did not report, interface events aimed at the measurement.
import { afterEach, describe, expect, it, vi } from 'vitest';

import { reportCustomProviderConnected, reportPageView } from '../../src/analytics/vendorTag';

const page = window as any;

afterEach(() => {
  delete page.gtag;
  delete page.__vantorTag;
  window.history.replaceState(null, '', '/');
});

function loadTag(initialPageView: string) {
  page.gtag = vi.fn();
  page.__vantorTag = { measurementId: 'G-TEST', initialPageView, crossDomains: ['quorvex.dev'], contentGroup: 'app' };
  return page.gtag as ReturnType<typeof vi.fn>;
}

describe('vendor tag', () => {
  it('does nothing when the shell loaded no tag', () => {
    expect(() => {
      reportPageView();
      reportCustomProviderConnected('ollama', 'empty_state');
    }).not.toThrow();
  });

  it.each([
    { initial: '/?a=1', reported: false },
    { initial: '/', reported: true },
  ])('reports the page /?a=1 after the shell reported $initial: $reported', ({ initial, reported }) => {
    window.history.replaceState(null, '', '/?a=1');
    const tag = loadTag(initial);
    reportPageView();
    expect(tag.mock.calls).toEqual(
      reported ? [['config', 'G-TEST', { page_path: '/?a=1', linker: { domains: ['quorvex.dev'] }, content_group: 'app' }]] : [],
    );
  });

  it.each([
    { provider: 'lmstudio', sent: 'lmstudio' },
    { provider: ' ', sent: 'custom' },
  ])('names the connected provider $provider as $sent', ({ provider, sent }) => {
    const tag = loadTag('/');
    reportCustomProviderConnected(provider, 'api_keys_modal');
    expect(tag).toHaveBeenCalledWith('event', 'custom_model_provider_connected', {
      send_to: 'G-TEST',
      content_group: 'app',
      provider: sent,
      source: 'api_keys_modal',
    });
  });
});
