import { afterEach, describe, expect, it, vi } from 'vitest';

// The entry module's first render, run as the page runs it: the real React DOM,
// the app's root replaced by a marker, the start faces already registered.
describe("the entry's first render", () => {
  afterEach(() => {
    vi.doUnmock('../src/theme/startFacesReady');
    vi.doUnmock('../src/App');
    document.body.innerHTML = '';
  });

  it('is in the document before the first script gives the page back', async () => {
    vi.resetModules();
    const effects: string[] = [];
    vi.doMock('../src/theme/startFacesReady', () => ({ startFacesReady: Promise.resolve() }));
    vi.doMock('../src/App', async () => {
      const { useEffect } = await import('react');
      return {
        App: () => {
          useEffect(() => {
            effects.push('mounted');
          }, []);
          return <p data-testid="first-view">first view</p>;
        },
      };
    });
    document.body.innerHTML = '<div id="root"></div>';
    await import('../src/main');
    // Only the module's own microtasks run here; no task of the page's event loop
    // (a scheduler's message, a timer) comes between.
    for (let i = 0; i < 5; ++i) await Promise.resolve();
    expect(document.querySelector('[data-testid="first-view"]')?.textContent).toBe('first view');
    // Its effects have run too (twice in a development build's strict mode).
    expect(effects[0]).toBe('mounted');
  });
});
