import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { TAB_SCOPE_KEY } from '../src/llm/settingsRecord';

import pageShell from '../index.html?raw';

// The inline scripts of the page shell, run as the browser runs them before
// the first paint.
function inlineScripts(): string[] {
  const page = new DOMParser().parseFromString(pageShell, 'text/html');
  return Array.from(page.querySelectorAll('script'))
    .filter((script) => !script.src && script.type !== 'module')
    .map((script) => script.textContent ?? '');
}

function runBootScripts() {
  for (const code of inlineScripts()) new Function(code)();
}

const root = document.documentElement;

afterEach(() => {
  vi.restoreAllMocks();
});

beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
  root.className = '';
  root.removeAttribute('style');
});

describe('page shell', () => {
  it('has the two boot scripts and the root element', () => {
    expect(inlineScripts()).toHaveLength(2);
    const page = new DOMParser().parseFromString(pageShell, 'text/html');
    expect(page.title).toBe('Quorvex');
    expect(page.querySelector('body > div#root')?.childElementCount).toBe(0);
    expect(page.querySelector('meta[name="theme-color"]')?.getAttribute('content')).toBe('#0b0b0a');
    expect(page.querySelector('meta[name="viewport"]')?.getAttribute('content')).toBe(
      'width=device-width, initial-scale=1, viewport-fit=cover',
    );
  });

  it('hides the root while the theme is preloading', () => {
    const style = new DOMParser().parseFromString(pageShell, 'text/html').querySelector('style')?.textContent ?? '';
    expect(style).toContain('Boot paint before CSS/theme variables load — avoid white flash.');
    expect(style).toMatch(/html\.theme-preload #root\s*{\s*visibility: hidden;/);
  });
});

describe('boot scripts', () => {
  it('apply the defaults with empty storage', () => {
    runBootScripts();
    expect(Array.from(root.classList)).toEqual(['flexoki', 'theme-preload']);
    expect(root.style.getPropertyValue('--chat-text-scale')).toBe('0.9');
    expect(root.style.getPropertyValue('--chat-body-font')).toBe('var(--font-chat-sans)');
  });

  // The first render reads the tab's settings scope; the session storage it is kept in is opened before
  // then, while the first script loads, and nothing is written to it.
  it('open the session storage by reading the tab scope the first render reads', () => {
    const read = vi.spyOn(Storage.prototype, 'getItem');
    runBootScripts();
    expect(read.mock.contexts).toContain(sessionStorage);
    expect(read.mock.calls.filter((_, index) => read.mock.contexts[index] === sessionStorage)).toEqual([[TAB_SCOPE_KEY]]);
    expect(sessionStorage.length).toBe(0);
  });

  it('go on when the session storage cannot be had', () => {
    const refused = vi.spyOn(window, 'sessionStorage', 'get').mockImplementation(() => {
      throw new DOMException('denied', 'SecurityError');
    });
    runBootScripts();
    expect(refused).toHaveBeenCalled();
    expect(Array.from(root.classList)).toEqual(['flexoki', 'theme-preload']);
    expect(root.style.getPropertyValue('--chat-text-scale')).toBe('0.9');
  });

  it('use the stored theme', () => {
    localStorage.setItem('vantor-theme', 'paper');
    runBootScripts();
    expect(Array.from(root.classList)).toEqual(['paper', 'theme-preload']);
  });

  it('fall back to the default theme for a name that is not a class', () => {
    localStorage.setItem('vantor-theme', 'two words');
    runBootScripts();
    expect(Array.from(root.classList)).toEqual(['flexoki', 'theme-preload']);
  });

  it.each([
    ['compact', '0.82'],
    ['comfortable', '0.9'],
    ['spacious', '1'],
    ['huge', '0.9'],
  ])('set the chat text scale for %s', (stored, scale) => {
    localStorage.setItem('vantor-chat-text-scale', stored);
    runBootScripts();
    expect(root.style.getPropertyValue('--chat-text-scale')).toBe(scale);
  });

  it.each([
    ['serif', 'var(--font-chat-serif)'],
    ['sans', 'var(--font-chat-sans)'],
  ])('set the chat body font for %s', (stored, font) => {
    localStorage.setItem('vantor-chat-body-font', stored);
    runBootScripts();
    expect(root.style.getPropertyValue('--chat-body-font')).toBe(font);
  });
});
