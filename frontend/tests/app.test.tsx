import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';

import { App } from '../src/App';

(globalThis as any).IS_REACT_ACT_ENVIRONMENT = true;

let container: HTMLDivElement;
let root: Root;

beforeEach(() => {
  document.documentElement.classList.add('theme-preload');
  container = document.createElement('div');
  document.body.appendChild(container);
  root = createRoot(container);
});

afterEach(() => {
  act(() => root.unmount());
  container.remove();
  delete window.__QUORVEX__;
});

async function render() {
  await act(async () => {
    root.render(<App />);
  });
}

describe('App', () => {
  it('outside the desktop says the shell is required', async () => {
    await render();
    expect(container.querySelector('h1')?.textContent).toBe('Quorvex');
    expect(container.querySelector('[role=status]')?.textContent).toBe(
      'The Quorvex desktop shell is required to run this page.',
    );
    expect(document.documentElement.classList.contains('theme-preload')).toBe(false);
  });

  it('shows the platform the core reports', async () => {
    (window as any).__QUORVEX__ = { core: { invoke: () => Promise.resolve('linux') } };
    await render();
    expect(container.querySelector('[role=status]')?.textContent).toBe('Running on linux');
  });

  it('shows the core message when the call fails', async () => {
    (window as any).__QUORVEX__ = { core: { invoke: () => Promise.reject('no platform') } };
    await render();
    expect(container.querySelector('[role=status]')?.textContent).toBe('Could not reach the core: no platform');
  });
});
