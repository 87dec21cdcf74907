import { afterEach, describe, expect, it, vi } from 'vitest';

import { installScriptedShell, type ScriptedShell } from './support/scriptedShell';

// The entry module's first render, run as the page runs it: the real React DOM,
// the app's root replaced by a marker, the start faces already registered.
async function startEntry(): Promise<{ mounted: string[] }> {
  vi.resetModules();
  const mounted: string[] = [];
  vi.doMock('../src/theme/startFacesReady', () => ({ startFacesReady: Promise.resolve() }));
  vi.doMock('../src/App', async () => {
    const { useEffect } = await import('react');
    return {
      App: () => {
        useEffect(() => {
          mounted.push('first view');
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
  return { mounted };
}

const firstView = () => document.querySelector('[data-testid="first-view"]')?.textContent ?? null;
const aTask = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("the entry's first render", () => {
  let shell: ScriptedShell | null = null;
  afterEach(() => {
    shell?.uninstall();
    shell = null;
    vi.doUnmock('../src/theme/startFacesReady');
    vi.doUnmock('../src/App');
    document.body.innerHTML = '';
  });

  it.each([
    // The window: the start view is made and mounted within the first script's run.
    { edition: 'the window', desktop: true, inRun: true },
    // The browser edition: left to React's scheduler, made in a task of its own.
    { edition: 'the browser edition', desktop: false, inRun: false },
  ])('in $edition is made in the first script\'s run: $inRun', async ({ desktop, inRun }) => {
    if (desktop) shell = installScriptedShell();
    const { mounted } = await startEntry();
    expect(firstView()).toBe(inRun ? 'first view' : null);
    expect(mounted.length > 0).toBe(inRun);
    for (let i = 0; i < 5 && firstView() === null; ++i) await aTask();
    expect(firstView()).toBe('first view');
  });
});
