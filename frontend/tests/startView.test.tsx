// The browser edition's start view drawn by the page's first module before the shell has loaded: the same
// markup, root markers and sizes as the shell's first commit on a page with nothing stored that shapes it,
// drawn only on such a page; and the shell's commit taking the page over from it with focus, typed text and
// the clicks made meanwhile carried over.
import { startTransition, useState } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { applyWindowView, DEFAULT_WINDOW_VIEW } from '../src/lanes/windowView';
import { resetThreadStoreForTests } from '../src/threads/threadStore';
import { shellElement } from '../src/shellElement';
import {
  drawStartView,
  drawsStartView,
  START_VIEW_MARKUP,
  START_VIEW_STORED_KEYS,
  START_VIEW_TAB_KEY_PREFIX,
  type DrawnStartView,
  type StartViewPage,
} from '../src/startView';
import { StartViewTakeOver } from '../src/startViewTakeOver';
import { settle } from './support/scriptedShell';

// As in the page's first commit, the parts the shell loads on demand have not arrived.
vi.mock('../src/views/chat/sideChats/FloatingSideChat', () => new Promise(() => {}));

const ROOT_MARKERS = ['workspaceBound', 'workspaceArt', 'workspaceCollapsed', 'workspaceSliding', 'workspaceSlideIntent', 'workspaceSplitDragging'];

let containers: HTMLElement[] = [];
let roots: Root[] = [];

beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
  document.documentElement.className = 'flexoki theme-preload';
  applyWindowView(DEFAULT_WINDOW_VIEW);
  resetThreadStoreForTests();
});

afterEach(async () => {
  for (const root of roots.splice(0)) act(() => root.unmount());
  for (const container of containers.splice(0)) container.remove();
  await settle();
  vi.unstubAllGlobals();
  for (const name of ROOT_MARKERS) delete document.documentElement.dataset[name];
  document.documentElement.removeAttribute('style');
});

function container(): HTMLElement {
  const element = document.createElement('div');
  document.body.appendChild(element);
  containers.push(element);
  return element;
}

/** The root element's markers and sizes, as the style sheet reads them. */
function rootState() {
  const html = document.documentElement;
  return {
    markers: Object.fromEntries(ROOT_MARKERS.map((name) => [name, html.dataset[name]])),
    dockWidth: html.style.getPropertyValue('--workspace-dock-width'),
    chromeWidth: html.style.getPropertyValue('--workspace-chrome-width'),
    shown: !html.classList.contains('theme-preload'),
  };
}


/** The shell's first commit (a copy of its root's markup), and the frame after it. */
function shellFirstFrame(target: HTMLElement, frames: FrameRequestCallback[]): Node {
  const root = createRoot(target);
  roots.push(root);
  act(() => root.render(shellElement()));
  const markup = target.cloneNode(true);
  for (const frame of frames.splice(0)) frame(0);
  return markup;
}

const stripBox = () =>
  vi.spyOn(Element.prototype, 'getBoundingClientRect').mockImplementation(function (this: Element) {
    return { width: this.classList.contains('chat-tool-strip') ? 86.6 : 0 } as DOMRect;
  });

describe('the start view drawn before the shell', () => {
  it.each([1280, 1024, 900])('is the shell\'s first commit and frame on a page %d pixels wide with nothing stored', (width) => {
    vi.stubGlobal('innerWidth', width);
    stripBox();
    const frames: FrameRequestCallback[] = [];
    vi.stubGlobal('requestAnimationFrame', (frame: FrameRequestCallback) => frames.push(frame));
    vi.stubGlobal('cancelAnimationFrame', () => {});
    // No ResizeObserver here: both publish the strip's width at once.
    vi.stubGlobal('ResizeObserver', undefined);

    const shellMarkup = shellFirstFrame(container(), frames);
    const shellRoot = rootState();
    for (const name of ROOT_MARKERS) delete document.documentElement.dataset[name];
    document.documentElement.removeAttribute('style');
    document.documentElement.classList.add('theme-preload');

    const drawnInto = container();
    const drawn = drawStartView(drawnInto);
    for (const frame of frames.splice(0)) frame(0);
    drawn.stop();
    // The same elements, attributes and text (the order of an element's attributes aside: an engine may
    // write the style attribute where it likes).
    expect(drawnInto.isEqualNode(shellMarkup), `${drawnInto.innerHTML}\n!=\n${(shellMarkup as Element).innerHTML}`).toBe(true);
    expect(drawnInto.innerHTML.length).toBeGreaterThan(3000);
    expect(rootState()).toEqual(shellRoot);
    expect(shellRoot).toMatchObject({ shown: true, dockWidth: '400px', chromeWidth: '87px' });
  });

  // The page's policy lets no style attribute or handler be read from markup: the drawn view would lose them.
  it('holds no inline style or handler in its markup', () => {
    expect(START_VIEW_MARKUP).not.toMatch(/\s(style|on[a-z]+)=/i);
  });

  const fresh = (): StartViewPage => ({ pathname: '/', search: '', desktop: false, phone: false, local: { getItem: () => null }, session: { length: 0, key: () => null } });
  const withLocal = (key: string): StartViewPage => ({ ...fresh(), local: { getItem: (name: string) => (name === key ? 'stored' : null) } });

  it.each<[string, StartViewPage, boolean]>([
    ['a fresh page of the browser edition', fresh(), true],
    ['the desktop window', { ...fresh(), desktop: true }, false],
    ['a phone', { ...fresh(), phone: true }, false],
    ['the Remote Control page', { ...fresh(), pathname: '/rc' }, false],
    ['the privacy page', { ...fresh(), pathname: '/privacy' }, false],
    ['a page without storage', { ...fresh(), local: null }, false],
    ...START_VIEW_STORED_KEYS.map((key): [string, StartViewPage, boolean] => [`a page with ${key} stored`, withLocal(key), false]),
    ['a tab with its own model settings', { ...fresh(), session: { length: 2, key: (index: number) => ['other', `${START_VIEW_TAB_KEY_PREFIX}tab-1`][index] ?? null } }, false],
    ['a tab with other session values', { ...fresh(), session: { length: 1, key: () => 'vantor:workspace-brain-tab-scope' } }, true],
  ])('on %s', (_page, page, expected) => {
    expect(drawsStartView(page)).toBe(expected);
  });
});

/** A drawn view in `root` as the first module leaves it, with `focused` as its focus record. */
function drawnView(root: HTMLElement, markup: string): DrawnStartView & { stopped: () => boolean } {
  root.innerHTML = markup;
  let focused: Element | null = null;
  let stopped = false;
  root.addEventListener('focusin', (event) => (focused = event.target as Element));
  return { root, clicks: [], focused: () => focused, stop: () => (stopped = true), stopped: () => stopped };
}

function Form({ clicked }: { clicked: (name: string) => void }) {
  const [name, setName] = useState('');
  return (
    <form onSubmit={(event) => event.preventDefault()}>
      <input aria-label="Name" value={name} onChange={(event) => setName(event.target.value)} />
      <button type="button" onClick={() => clicked(name)}>
        <span>Go</span>
      </button>
      <output>{name}</output>
    </form>
  );
}

const FORM_MARKUP = '<form><input aria-label="Name" value=""><button type="button"><span>Go</span></button><output></output></form>';

describe('the shell taking the page over', () => {
  it('puts the same markup in the drawn view\'s place, with focus, typed text and the clicks made meanwhile carried over', async () => {
    const target = container();
    const drawn = drawnView(target, FORM_MARKUP);
    const typed = target.querySelector('input')!;
    typed.focus();
    typed.value = 'harbour';
    typed.setSelectionRange(2, 4);
    drawn.clicks.push([0, 1, 0]);
    const clicked: string[] = [];

    const root = createRoot(target);
    roots.push(root);
    await act(async () => startTransition(() => root.render(<><Form clicked={(name) => clicked.push(name)} /><StartViewTakeOver drawn={drawn} /></>)));

    const input = target.querySelector('input')!;
    expect(input).not.toBe(typed);
    expect(target.innerHTML).toBe(FORM_MARKUP.replace('value=""', 'value="harbour"').replace('<output></output>', '<output>harbour</output>'));
    expect(input.value).toBe('harbour');
    expect(document.activeElement).toBe(input);
    expect([input.selectionStart, input.selectionEnd]).toEqual([2, 4]);
    expect(drawn.stopped()).toBe(true);
    // The click is made again on a task of its own, with the carried text in the shell's state.
    for (let wait = 0; wait < 40 && clicked.length === 0; wait += 1) await act(() => new Promise((wake) => setTimeout(wake, 25)));
    expect(clicked).toEqual(['harbour']);

    // Later typing goes to the shell's own field as ever.
    await act(async () => {
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(input, 'harbour two');
      input.dispatchEvent(new Event('input', { bubbles: true }));
    });
    expect(target.querySelector('output')!.textContent).toBe('harbour two');
  });

  it('makes the start view\'s clicks again on the shell\'s buttons once it listens, and keeps focus on the button focused in it', async () => {
    vi.stubGlobal('ResizeObserver', undefined);
    const target = container();
    const drawn = drawStartView(target);
    const hide = Array.from(target.querySelectorAll('button')).find((button) => button.textContent === 'Hide files')!;
    const theme = target.querySelector<HTMLButtonElement>('[data-testid=theme-cycle]')!;
    theme.focus();
    hide.click();
    expect(drawn.clicks).toHaveLength(1);

    const root = createRoot(target);
    roots.push(root);
    await act(async () => startTransition(() => root.render(shellElement(<StartViewTakeOver drawn={drawn} />))));
    // The click reached the shell's own button: the files slide away and are tucked in once the slide settles.
    for (let wait = 0; wait < 40 && target.querySelector('.workspace-surface')?.getAttribute('data-collapsed') !== 'true'; wait += 1) await act(() => new Promise((wake) => setTimeout(wake, 50)));

    const focused = document.activeElement as HTMLElement;
    expect(focused).not.toBe(theme);
    expect(focused.dataset.testid).toBe('theme-cycle');
    expect(target.querySelector('.workspace-surface')?.getAttribute('data-collapsed')).toBe('true');
    expect(Array.from(target.querySelectorAll('button')).some((button) => button.textContent === 'Show files')).toBe(true);
  });
});
