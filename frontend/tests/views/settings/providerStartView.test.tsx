// The start view in place of the chat while no provider is connected: nothing of it is made until
// it begins to fade in a second after it is first wanted, so the window's first frames neither lay
// it out nor paint it unseen; then the whole view is made at once and fades in from transparent.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { LlmProvider } from '../../../src/llm/LlmProvider';
import { PROVIDER_START_DELAY_MS, ProviderStartView } from '../../../src/views/settings/ProviderStartView';
import { testRoot } from '../../support/testRoot';

const page = testRoot();

beforeEach(() => {
  localStorage.clear();
  vi.useFakeTimers();
});
afterEach(() => vi.useRealTimers());

function show() {
  act(() =>
    page.root.render(
      <LlmProvider>
        <ProviderStartView />
      </LlmProvider>,
    ),
  );
}

const view = () => page.container.querySelector<HTMLElement>('.provider-start');

describe('the provider start view', () => {
  it.each([
    { after: 0, made: false },
    { after: PROVIDER_START_DELAY_MS - 1, made: false },
    { after: PROVIDER_START_DELAY_MS, made: true },
  ])('$after ms after it is wanted: made $made', ({ after, made }) => {
    show();
    act(() => vi.advanceTimersByTime(after));
    if (!made) {
      expect(page.container.childElementCount).toBe(0);
      return;
    }
    const section = view();
    expect(section?.getAttribute('aria-label')).toBe('Connect a model provider');
    expect(section?.dataset.visible).toBe('true');
    expect(section?.querySelector('.provider-start-name')?.textContent).toBe('Quorvex');
    expect(section?.querySelector('input[name="start-openrouter-key"]')).not.toBeNull();
    expect(Array.from(section?.querySelectorAll('button') ?? []).map((button) => button.textContent?.trim())).toEqual([
      'Save',
      'Use a custom model endpoint (beta)',
    ]);
  });

  it('fades in from transparent as it is made', () => {
    const sheet = readFileSync(join(__dirname, '../../../src/views/settings/settings.css'), 'utf8');
    const rule = /\.provider-start \{([^}]*)\}/.exec(sheet)?.[1] ?? '';
    expect(rule).toMatch(/animation: provider-start-in 300ms ease;/);
    expect(rule).not.toMatch(/opacity/);
    expect(sheet).toMatch(/@keyframes provider-start-in \{\s*from \{\s*opacity: 0;\s*\}\s*to \{\s*opacity: 1;\s*\}\s*\}/);
  });
});
